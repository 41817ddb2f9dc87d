# Three nested counted loops (8,000,000 innermost steps) summing their indices.

def run(n):
    x = 0
    for i in range(1, n + 1):
        for j in range(1, n + 1):
            for k in range(1, n + 1):
                x += i + j - k
    return x


print("%d" % run(200))
