-- Sieve of Eratosthenes over 1..1,000,000: counts the primes (78498).

local function sieve(n)
  local flags = {}
  for i = 1, n do
    flags[i] = 1
  end
  local count = 0
  for i = 2, n do
    if flags[i] ~= 0 then
      count = count + 1
      for k = i + i, n, i do
        flags[k] = 0
      end
    end
  end
  return count
end

print(string.format("%d", sieve(1000000)))
