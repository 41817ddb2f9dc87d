# A slice in a loop: every "needle" in a 1,000,000-character text found by
# str.find in the rest of the text, hay[start:], once per find. Positions are
# printed counted from 1, as in the Tarvonia version.

def haystack(chunks):
    chunk = "." * 994 + "needle"
    hay = ""
    for i in range(chunks):
        hay += chunk
    return hay


def search(hay, needle):
    start = 0
    count = 0
    while True:
        k = hay[start:].find(needle)
        if k < 0:
            break
        count += 1
        start += k + len(needle)
    print("%d %d" % (count, start + 1))


search(haystack(1000), "needle")
