-- custom_sort through a comparison function: 200,000 pseudo-random integers
-- (the generator of shellsort) put in descending order by the Shell sort of
-- custom_sort.tv (gaps n/10 + 1, then floor(gap / 3.5) + 1 down to 1), which
-- calls the function for every comparison.

local function random_integers(n)
  local x = {}
  local seed = 42
  for i = 1, n do
    seed = (seed * 1021 + 12345) % 1048576
    x[i] = seed
  end
  return x
end

local function custom_sort(compare, x)
  local n = #x
  local gap = math.floor(n / 10) + 1
  while true do
    for i = gap + 1, n do
      local t = x[i]
      local j = i - gap
      while true do
        if compare(t, x[j]) >= 0 then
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

local function descending(a, b)
  if b < a then return -1 elseif b > a then return 1 else return 0 end
end

local x = custom_sort(descending, random_integers(200000))
print(string.format("%d %d %d", x[1], x[100000], x[#x]))
