-- Takeuchi's function tak(26, 18, 9), about 10 million calls of three
-- parameters, three of them for the arguments of a fourth.

local function tak(x, y, z)
  if y >= x then
    return z
  end
  return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
end

print(string.format("%d", tak(26, 18, 9)))
