-- A slice in a loop: every "needle" in a 1,000,000-character text found by a
-- plain find in the rest of the text, string.sub(hay, from), once per find.

local function haystack(chunks)
  local chunk = string.rep(".", 994) .. "needle"
  local parts = {}
  for i = 1, chunks do
    parts[i] = chunk
  end
  return table.concat(parts)
end

local function search(hay, needle)
  local from = 1
  local count = 0
  while true do
    local k = string.find(string.sub(hay, from), needle, 1, true)
    if k == nil then
      break
    end
    count = count + 1
    from = from + k + #needle - 1
  end
  print(string.format("%d %d", count, from))
end

search(haystack(1000), "needle")
