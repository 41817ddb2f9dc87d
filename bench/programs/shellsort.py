# Shell sort of 1,000,000 pseudo-random integers (a linear congruential generator
# of period 2^20), with the gaps n / 10 + 1 and then floor(gap / 3.5) + 1. Prints
# the smallest, middle and largest values and how many neighbours are out of
# order (0). The list is indexed from 0, so the Tarvonia index j is j - 1 here.

import math


def random_integers(n):
    x = [0] * n
    seed = 42
    for i in range(n):
        seed = (seed * 1021 + 12345) % 1048576
        x[i] = seed
    return x


def shell_sort(x):
    n = len(x)
    gap = n // 10 + 1
    while True:
        for i in range(gap, n):
            t = x[i]
            j = i - gap
            while True:
                if t >= x[j]:
                    x[j + gap] = t
                    break
                x[j + gap] = x[j]
                if j < gap:
                    x[j] = t
                    break
                j -= gap
        if gap == 1:
            break
        gap = math.floor(gap / 3.5) + 1
    return x


def disorder(x):
    count = 0
    for i in range(1, len(x)):
        if x[i - 1] > x[i]:
            count += 1
    return count


x = shell_sort(random_integers(1000000))
print("%d %d %d %d" % (x[0], x[499999], x[-1], disorder(x)))
