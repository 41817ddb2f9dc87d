-- Element growth in buckets: the values 1..n spread over 100 buckets in turn;
-- n is the first command-line argument. Lua inserts at the front with
-- `table.insert(t, 1, x)`, which moves every element.

local function run(n)
  local b = {}
  for j = 1, 100 do
    b[j] = {}
  end
  for i = 1, n do
    local k = i % 100 + 1
    table.insert(b[k], 1, i)
  end
  local total = 0
  for j = 1, 100 do
    total = total + #b[j]
  end
  local last = b[100]
  print(string.format("%d %d %d %d", total, b[1][1], b[1][#b[1]], last[#last]))
end

run(tonumber(arg[1]))
