-- Three nested counted loops (8,000,000 innermost steps) summing their indices.

local function run(n)
  local x = 0
  for i = 1, n do
    for j = 1, n do
      for k = 1, n do
        x = x + (i + j - k)
      end
    end
  end
  return x
end

print(string.format("%d", run(200)))
