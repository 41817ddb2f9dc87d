# Ackermann's function A(3, 9): deep recursion, almost nothing but calls and
# returns (11 million calls, up to 4,095 deep).

import sys


def ack(m, n):
    if m == 0:
        return n + 1
    if n == 0:
        return ack(m - 1, 1)
    return ack(m - 1, ack(m, n - 1))


sys.setrecursionlimit(10000)
print("%d" % ack(3, 9))
