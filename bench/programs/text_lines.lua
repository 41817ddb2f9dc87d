-- A 1,000,000-line text (44 MB) built one line at a time, then written to the
-- file text_lines.txt with one write. Lua strings cannot grow, so the text
-- grows as a buffer of pieces joined once at the end with table.concat.

local function build(lines)
  local parts = {}
  for i = 1, lines do
    parts[#parts + 1] = "The quick brown fox jumps over the lazy dog\n"
  end
  return table.concat(parts)
end

local text = build(1000000)
local file = assert(io.open("text_lines.txt", "w"))
file:write(text)
file:close()
print(string.format("%d %d", #text, string.byte(text, #text - 1)))
