-- The library sort: the 1,000,000 pseudo-random integers of shellsort sorted
-- with table.sort. Prints the smallest, middle and largest values and how many
-- neighbours are out of order (0).

local function random_integers(n)
  local x = {}
  local seed = 42
  for i = 1, n do
    seed = (seed * 1021 + 12345) % 1048576
    x[i] = seed
  end
  return x
end

local function disorder(x)
  local count = 0
  for i = 2, #x do
    if x[i - 1] > x[i] then
      count = count + 1
    end
  end
  return count
end

local x = random_integers(1000000)
table.sort(x)
print(string.format("%d %d %d %d", x[1], x[500000], x[#x], disorder(x)))
