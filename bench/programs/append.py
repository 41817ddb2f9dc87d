# Growth by appending: a 1,000,000-element sequence one element at a time, then
# a 6,000,000-character string six characters at a time.

def build_sequence(n):
    s = []
    for i in range(1, n + 1):
        s.append(i)
    return s


def build_string(n):
    t = ""
    for i in range(1, n + 1):
        t += "hello "
    return t


s = build_sequence(1000000)
t = build_string(1000000)
print("%d %d %d %d" % (len(s), s[len(s) - 1], len(t), ord(t[len(t) - 2])))
