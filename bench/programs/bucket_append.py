# Element growth in buckets: the values 1..n spread over 100 buckets in turn;
# n is the first command-line argument. Python appends with `list.append`.

import sys


def run(n):
    b = [[] for _ in range(100)]
    for i in range(1, n + 1):
        k = i % 100
        b[k].append(i)
    total = 0
    for j in range(100):
        total += len(b[j])
    last = b[99]
    print("%d %d %d %d" % (total, b[0][0], b[0][-1], last[-1]))


run(int(sys.argv[1]))
