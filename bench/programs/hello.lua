-- Start-up: the smallest program, timed over many runs.

io.write("Hello, world!\n")
