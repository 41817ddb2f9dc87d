-- Growth by appending: a 1,000,000-element sequence one element at a time, then
-- a 6,000,000-character string six characters at a time. Lua strings are
-- immutable, so the string grows as a buffer of pieces joined once at the end.

local function build_sequence(n)
  local s = {}
  for i = 1, n do
    s[#s + 1] = i
  end
  return s
end

local function build_string(n)
  local parts = {}
  for i = 1, n do
    parts[#parts + 1] = "hello "
  end
  return table.concat(parts)
end

local s = build_sequence(1000000)
local t = build_string(1000000)
print(string.format("%d %d %d %d", #s, s[#s], #t, string.byte(t, #t - 1)))
