# A 100,000,000-step counted loop summing its index.

def run(steps):
    total = 0
    for i in range(1, steps + 1):
        total += i
    return total


print("%.0f" % run(100000000))
