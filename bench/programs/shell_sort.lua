-- Shell sort of 1,000,000 pseudo-random integers, with the gaps n/10 + 1,
-- then floor(gap / 3.5) + 1 down to 1. Prints three elements and the number
-- of neighbours out of order (0).

local N = 1000000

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

local function shell_sort(x)
  local last = #x
  local gap = math.floor(last / 10) + 1
  while true do
    local first = gap + 1
    for i = first, last do
      local tempi = x[i]
      local j = i - gap
      while true do
        local tempj = x[j]
        if tempi >= tempj then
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

local s = shell_sort(random_values(N))
local wrong = 0
for i = 2, N do
  if s[i - 1] > s[i] then
    wrong = wrong + 1
  end
end
print(string.format("%d %d %d %d", s[1], s[math.floor(N / 2)], s[N], wrong))
