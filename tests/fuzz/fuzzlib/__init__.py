"""The fuzzing campaign of the interpreter: program generator, mutator, runner,
classifier and minimiser (tests/fuzz/run is the entry)."""
