# Shell sort of 1,000,000 pseudo-random integers, with the gaps n/10 + 1,
# then floor(gap / 3.5) + 1 down to 1. Prints three elements and the number
# of neighbours out of order (0).
import math

N = 1000000


# Two small congruential generators (Wichmann-Hill's first two).
def random_values(n):
    s = [0] * n
    a, b = 1, 2
    for i in range(n):
        a = a * 171 % 30269
        b = b * 172 % 30307
        s[i] = a * 1000 + b % 1000
    return s


def shell_sort(x):
    last = len(x)
    gap = last // 10 + 1
    while True:
        for i in range(gap, last):
            tempi = x[i]
            j = i - gap
            while True:
                tempj = x[j]
                if tempi >= tempj:
                    j += gap
                    break
                x[j + gap] = tempj
                if j < gap:
                    break
                j -= gap
            x[j] = tempi
        if gap == 1:
            return x
        gap = math.floor(gap / 3.5) + 1


s = shell_sort(random_values(N))
wrong = 0
for i in range(1, N):
    if s[i - 1] > s[i]:
        wrong += 1
print("%d %d %d %d" % (s[0], s[N // 2 - 1], s[N - 1], wrong))
