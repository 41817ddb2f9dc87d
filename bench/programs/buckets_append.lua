-- Element growth: n values spread over 100 buckets, once by appending at the
-- end of the bucket, once by the same as a concatenation of one element and
-- once by inserting in front. Each phase prints its total length and a
-- checksum of every bucket's first and last element.
-- Optional arguments: n (default 400,000) and one phase (append, concat or
-- prepend) to run alone.

local BUCKETS = 100

local function checksum(b)
  local total, sum = 0, 0
  for k = 1, BUCKETS do
    local t = b[k]
    total = total + #t
    sum = sum + t[1] + t[#t]
  end
  return total, sum
end

local function new_buckets()
  local b = {}
  for k = 1, BUCKETS do
    b[k] = {}
  end
  return b
end

local function by_append(n)
  local b = new_buckets()
  for i = 1, n do
    local k = i % BUCKETS + 1
    local t = b[k]
    t[#t + 1] = i
  end
  return checksum(b)
end

local function by_concat(n)
  local b = new_buckets()
  for i = 1, n do
    local k = i % BUCKETS + 1
    table.insert(b[k], i)
  end
  return checksum(b)
end

local function by_prepend(n)
  local b = new_buckets()
  for i = 1, n do
    local k = i % BUCKETS + 1
    table.insert(b[k], 1, i)
  end
  return checksum(b)
end

local n = tonumber(arg[1] or "400000")
local phase = arg[2] or "all"
if phase == "all" or phase == "append" then
  print(string.format("append %d %d", by_append(n)))
end
if phase == "all" or phase == "concat" then
  print(string.format("concat %d %d", by_concat(n)))
end
if phase == "all" or phase == "prepend" then
  print(string.format("prepend %d %d", by_prepend(n)))
end
