-- A 100,000,000-step counted loop summing its index.

local function run(steps)
  local total = 0
  for i = 1, steps do
    total = total + i
  end
  return total
end

print(string.format("%.0f", run(100000000)))
