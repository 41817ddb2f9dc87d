# Start-up: the smallest program, timed over many runs.

print("Hello, world!")
