-- Ackermann's function A(3, 9), about 11 million calls: deep recursion with
-- a call as another call's argument.

local function ack(m, n)
  if m == 0 then
    return n + 1
  elseif n == 0 then
    return ack(m - 1, 1)
  end
  return ack(m - 1, ack(m, n - 1))
end

print(string.format("%d", ack(3, 9)))
