-- Memory of growth: 10,000,000 integers appended one by one to one table.

local function build(n)
  local s = {}
  for i = 1, n do
    s[#s + 1] = i
  end
  return s
end

local s = build(10000000)
print(string.format("%d %d", #s, s[#s]))
