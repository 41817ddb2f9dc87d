# The library sort: the 1,000,000 pseudo-random integers of shellsort sorted
# with list.sort. Prints the smallest, middle and largest values and how many
# neighbours are out of order (0).


def random_integers(n):
    x = [0] * n
    seed = 42
    for i in range(n):
        seed = (seed * 1021 + 12345) % 1048576
        x[i] = seed
    return x


def disorder(x):
    count = 0
    for i in range(1, len(x)):
        if x[i - 1] > x[i]:
            count += 1
    return count


x = random_integers(1000000)
x.sort()
print("%d %d %d %d" % (x[0], x[499999], x[-1], disorder(x)))
