-- Shell sort of 1,000,000 pseudo-random integers (a linear congruential generator
-- of period 2^20), with the gaps n / 10 + 1 and then floor(gap / 3.5) + 1. Prints
-- the smallest, middle and largest values and how many neighbours are out of
-- order (0).

local function random_integers(n)
  local x = {}
  local seed = 42
  for i = 1, n do
    seed = (seed * 1021 + 12345) % 1048576
    x[i] = seed
  end
  return x
end

local function shell_sort(x)
  local n = #x
  local gap = math.floor(n / 10) + 1
  while true do
    for i = gap + 1, n do
      local t = x[i]
      local j = i - gap
      while true do
        if t >= x[j] then
          x[j + gap] = t
          break
        end
        x[j + gap] = x[j]
        if j <= gap then
          x[j] = t
          break
        end
        j = j - gap
      end
    end
    if gap == 1 then
      break
    end
    gap = math.floor(gap / 3.5) + 1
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

local x = shell_sort(random_integers(1000000))
print(string.format("%d %d %d %d", x[1], x[500000], x[#x], disorder(x)))
