# A 1,000,000-line text (44 MB) built with += one line at a time (the string
# has one holder, so it grows in place), then written to the file
# text_lines.txt with one write.

def build(lines):
    text = ""
    for i in range(1, lines + 1):
        text += "The quick brown fox jumps over the lazy dog\n"
    return text


text = build(1000000)
with open("text_lines.txt", "w", encoding="latin-1", newline="\n") as file:
    file.write(text)
print("%d %d" % (len(text), ord(text[-2])))
