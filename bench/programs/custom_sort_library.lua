-- The library sort with a comparison function (table.sort): the 200,000
-- pseudo-random integers of custom_sort put in descending order.

local function random_integers(n)
  local x = {}
  local seed = 42
  for i = 1, n do
    seed = (seed * 1021 + 12345) % 1048576
    x[i] = seed
  end
  return x
end

local x = random_integers(200000)
table.sort(x, function(a, b) return a > b end)
print(string.format("%d %d %d", x[1], x[100000], x[#x]))
