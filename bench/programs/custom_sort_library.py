# The library sort with a comparison function (sorted, functools.cmp_to_key):
# the 200,000 pseudo-random integers of custom_sort put in descending order.

import functools


def random_integers(n):
    x = [0] * n
    seed = 42
    for i in range(n):
        seed = (seed * 1021 + 12345) % 1048576
        x[i] = seed
    return x


def descending(a, b):
    return (b > a) - (b < a)


x = sorted(random_integers(200000), key=functools.cmp_to_key(descending))
print("%d %d %d" % (x[0], x[99999], x[-1]))
