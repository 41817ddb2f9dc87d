-- Ackermann's function A(3, 9): deep recursion, almost nothing but calls and
-- returns (11 million calls, up to 4,095 deep).

local function ack(m, n)
  if m == 0 then
    return n + 1
  end
  if n == 0 then
    return ack(m - 1, 1)
  end
  return ack(m - 1, ack(m, n - 1))
end

print(string.format("%d", ack(3, 9)))
