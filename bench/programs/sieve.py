# Sieve of Eratosthenes over 1..1,000,000: counts the primes (78498).

def sieve(n):
    flags = [1] * (n + 1)
    count = 0
    for i in range(2, n + 1):
        if flags[i]:
            count += 1
            for k in range(i + i, n + 1, i):
                flags[k] = 0
    return count


print("%d" % sieve(1000000))
