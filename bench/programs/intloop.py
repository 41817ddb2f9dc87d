# A 10,000,000-step counted loop of integer addition, comparison and branching;
# the values stay small integers (a cycling step and a wrap-around total).

def run(steps):
    total = 0
    step = 0
    for i in range(1, steps + 1):
        step += 1
        if step > 1000:
            step = 1
        total += step
        if total > 1000000:
            total -= 999983
    return total


print("%d" % run(10000000))
