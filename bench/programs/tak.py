# Takeuchi's function tak(24, 16, 8), ten times: three-argument calls whose
# arguments are themselves calls.

def tak(x, y, z):
    if y < x:
        return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
    return z


total = 0
for i in range(10):
    total += tak(24, 16, 8)
print("%d" % total)
