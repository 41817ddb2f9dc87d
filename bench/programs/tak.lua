-- Takeuchi's function tak(24, 16, 8), ten times: three-argument calls whose
-- arguments are themselves calls.

local function tak(x, y, z)
  if y < x then
    return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
  end
  return z
end

local total = 0
for i = 1, 10 do
  total = total + tak(24, 16, 8)
end
print(string.format("%d", total))
