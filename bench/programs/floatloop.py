# A loop of double arithmetic: 5,000,000 terms of the Leibniz series for pi.

def run(terms):
    total = 0.0
    sign = 1.0
    d = 1.0
    for i in range(1, terms + 1):
        total += sign / d
        d += 2.0
        sign = -sign
    return total * 4.0


print("%.10f" % run(5000000))
