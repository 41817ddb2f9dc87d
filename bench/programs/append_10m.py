# Memory of growth: 10,000,000 integers appended one by one to one list.

def build(n):
    s = []
    for i in range(1, n + 1):
        s.append(i)
    return s


s = build(10000000)
print("%d %d" % (len(s), s[-1]))
