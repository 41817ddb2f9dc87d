# Spectral norm of the infinite matrix A(i,j) = 1/((i+j)(i+j+1)/2+i+1), N = 100.
import math


def eval_a(i, j):
    return 1.0 / ((i + j) * (i + j + 1) // 2 + i + 1)


def times_a(v, n):
    av = [0.0] * n
    for i in range(n):
        s = 0.0
        for j in range(n):
            s += eval_a(i, j) * v[j]
        av[i] = s
    return av


def times_at(v, n):
    atv = [0.0] * n
    for i in range(n):
        s = 0.0
        for j in range(n):
            s += eval_a(j, i) * v[j]
        atv[i] = s
    return atv


def times_ata(v, n):
    return times_at(times_a(v, n), n)


def spectral_norm(n):
    u = [1.0] * n
    v = u
    for step in range(10):
        v = times_ata(u, n)
        u = times_ata(v, n)
    vbv = 0.0
    vv = 0.0
    for i in range(n):
        vbv += u[i] * v[i]
        vv += v[i] * v[i]
    return math.sqrt(vbv / vv)


print("%.9f" % spectral_norm(100))
