# custom_sort through a comparison function: 200,000 pseudo-random integers
# (the generator of shellsort) put in descending order by the Shell sort of
# custom_sort.tv (gaps n/10 + 1, then floor(gap / 3.5) + 1 down to 1), which
# calls the function for every comparison.

import math


def random_integers(n):
    x = [0] * n
    seed = 42
    for i in range(n):
        seed = (seed * 1021 + 12345) % 1048576
        x[i] = seed
    return x


def custom_sort(compare, x):
    x = [None] + x  # 1-based, as the other twins index
    n = len(x) - 1
    gap = math.floor(n / 10) + 1
    while True:
        for i in range(gap + 1, n + 1):
            t = x[i]
            j = i - gap
            while True:
                if compare(t, x[j]) >= 0:
                    x[j + gap] = t
                    break
                x[j + gap] = x[j]
                if j <= gap:
                    x[j] = t
                    break
                j -= gap
        if gap == 1:
            break
        gap = math.floor(gap / 3.5) + 1
    return x[1:]


def descending(a, b):
    return (b > a) - (b < a)


x = custom_sort(descending, random_integers(200000))
print("%d %d %d" % (x[0], x[99999], x[-1]))
