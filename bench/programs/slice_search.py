# Searching by slices: every place of a two-letter word in a 1,000,000-letter
# pseudo-random text, found by a find of the word in the slice from just
# after the previous place. Prints the number of places and the last one
# (counted from 1).

LENGTH = 1000000


def random_text(n):
    s = []
    a = 1
    for i in range(n):
        a = a * 171 % 30269
        s.append(chr(ord("a") + a % 26))
    return "".join(s)


text = random_text(LENGTH)
word = "qz"
start, count, last = 0, 0, 0
while True:
    p = text[start:].find(word)
    if p < 0:
        break
    count += 1
    last = start + p + 1
    start = last
print("%d %d" % (count, last))
