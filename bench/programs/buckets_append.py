# Element growth: n values spread over 100 buckets, once by appending at the
# end of the bucket, once by the same as a concatenation of one element and
# once by inserting in front. Each phase prints its total length and a
# checksum of every bucket's first and last element.
# Optional arguments: n (default 400,000) and one phase (append, concat or
# prepend) to run alone.
import sys

BUCKETS = 100


def checksum(b):
    total = 0
    s = 0
    for t in b:
        total += len(t)
        s += t[0] + t[len(t) - 1]
    return total, s


def by_append(n):
    b = [[] for _ in range(BUCKETS)]
    for i in range(1, n + 1):
        k = i % BUCKETS
        b[k].append(i)
    return checksum(b)


def by_concat(n):
    b = [[] for _ in range(BUCKETS)]
    for i in range(1, n + 1):
        k = i % BUCKETS
        b[k] += [i]
    return checksum(b)


def by_prepend(n):
    b = [[] for _ in range(BUCKETS)]
    for i in range(1, n + 1):
        k = i % BUCKETS
        b[k].insert(0, i)
    return checksum(b)


n = int(sys.argv[1]) if len(sys.argv) > 1 else 400000
phase = sys.argv[2] if len(sys.argv) > 2 else "all"
if phase in ("all", "append"):
    print("append %d %d" % by_append(n))
if phase in ("all", "concat"):
    print("concat %d %d" % by_concat(n))
if phase in ("all", "prepend"):
    print("prepend %d %d" % by_prepend(n))
