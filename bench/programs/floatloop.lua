-- A loop of double arithmetic: 5,000,000 terms of the Leibniz series for pi.

local function run(terms)
  local total = 0.0
  local sign = 1.0
  local d = 1.0
  for i = 1, terms do
    total = total + sign / d
    d = d + 2.0
    sign = -sign
  end
  return total * 4.0
end

print(string.format("%.10f", run(5000000)))
