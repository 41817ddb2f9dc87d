-- custom_sort of 200,000 pseudo-random integers: a Shell sort (gaps n/10 + 1,
-- then floor(gap / 3.5) + 1 down to 1) that orders by a comparison function
-- passed to it. Prints three elements and the number of neighbours out of
-- order (0).

local N = 200000

-- Two small congruential generators (Wichmann-Hill's first two).
local function random_values(n)
  local s = {}
  local a, b = 1, 2
  for i = 1, n do
    a = a * 171 % 30269
    b = b * 172 % 30307
    s[i] = a * 1000 + b % 1000
  end
  return s
end

local function custom_sort(custom_compare, x)
  local last = #x
  local gap = math.floor(last / 10) + 1
  while true do
    local first = gap + 1
    for i = first, last do
      local tempi = x[i]
      local j = i - gap
      while true do
        local tempj = x[j]
        if custom_compare(tempi, tempj) >= 0 then
          j = j + gap
          break
        end
        x[j + gap] = tempj
        if j <= gap then
          break
        end
        j = j - gap
      end
      x[j] = tempi
    end
    if gap == 1 then
      return x
    else
      gap = math.floor(gap / 3.5) + 1
    end
  end
end

local function ascending(a, b)
  if a < b then
    return -1
  elseif a > b then
    return 1
  end
  return 0
end

local s = custom_sort(ascending, random_values(N))
local wrong = 0
for i = 2, N do
  if s[i - 1] > s[i] then
    wrong = wrong + 1
  end
end
print(string.format("%d %d %d %d", s[1], s[math.floor(N / 2)], s[N], wrong))
