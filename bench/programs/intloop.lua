-- A 10,000,000-step counted loop of integer addition, comparison and branching;
-- the values stay small integers (a cycling step and a wrap-around total).

local function run(steps)
  local total = 0
  local step = 0
  for i = 1, steps do
    step = step + 1
    if step > 1000 then
      step = 1
    end
    total = total + step
    if total > 1000000 then
      total = total - 999983
    end
  end
  return total
end

print(string.format("%d", run(10000000)))
