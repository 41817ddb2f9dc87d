-- Searching by slices: every place of a two-letter word in a 1,000,000-letter
-- pseudo-random text, found by a plain find of the word in the substring
-- from just after the previous place. Prints the number of places and the
-- last one.

local LENGTH = 1000000

local function random_text(n)
  local s = {}
  local a = 1
  for i = 1, n do
    a = a * 171 % 30269
    s[i] = string.char(string.byte("a") + a % 26)
  end
  return table.concat(s)
end

local text = random_text(LENGTH)
local word = "qz"
local from, count, last = 1, 0, 0
while true do
  local p = string.find(string.sub(text, from), word, 1, true)
  if p == nil then
    break
  end
  count = count + 1
  last = from + p - 1
  from = last + 1
end
print(string.format("%d %d", count, last))
