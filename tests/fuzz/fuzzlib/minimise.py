"""Delta reduction of a finding: lines, then tokens, of the main file and of
every other file, kept only while the program still gives the same verdict
(class and signature). Files that are not needed are dropped."""

import re
import time

TOKEN = re.compile(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|[A-Za-z_]\w*|#[0-9A-Fa-f]+|'
                   r'\d+(?:\.\d+)?(?:[eE][+-]?\d+)?|\.\.|[-+*/&=!<>]=|--.*|\s+|.', re.S)


class Budget:
    def __init__(self, seconds, runs):
        self.deadline = time.monotonic() + seconds
        self.runs_left = runs

    def spend(self):
        self.runs_left -= 1
        return self.runs_left >= 0 and time.monotonic() < self.deadline


def ddmin(items, still_fails, budget):
    """The classic reduction: remove chunks of halving size while the rest still
    fails; then single items."""
    n = 2
    while len(items) >= 2:
        chunk = max(1, len(items) // n)
        removed = False
        start = 0
        while start < len(items):
            candidate = items[:start] + items[start + chunk:]
            if not budget.spend():
                return items
            if candidate and still_fails(candidate):
                items = candidate
                n = max(n - 1, 2)
                removed = True
            else:
                start += chunk
        if not removed:
            if chunk == 1:
                break
            n = min(n * 2, len(items))
    return items


def minimise(program, reproduces, seconds=180, runs=600, pinned=None):
    """reproduces(program) -> bool. Gives the smallest program found. Lines for
    which pinned(line) holds are kept (for a hang: the steps of the loops'
    counters, whose loss would make any loop endless)."""
    pinned = pinned or (lambda line: False)
    budget = Budget(seconds, runs)
    best = program.copy()

    # Files that are not needed at all.
    for name in list(best.files):
        trial = best.copy()
        del trial.files[name]
        if budget.spend() and reproduces(trial):
            best = trial

    def reduce_text(get, put):
        nonlocal best

        def with_lines(lines):
            trial = best.copy()
            put(trial, "\n".join(lines) + "\n")
            return reproduces(trial)

        lines = get(best).rstrip("\n").split("\n")
        fixed = [i for i, line in enumerate(lines) if pinned(line)]
        loose = [i for i in range(len(lines)) if i not in fixed]

        def lines_of(chosen):
            chosen = set(chosen) | set(fixed)
            return [line for i, line in enumerate(lines) if i in chosen]

        chosen = ddmin(loose, lambda c: with_lines(lines_of(c)), budget)
        trial = best.copy()
        put(trial, "\n".join(lines_of(chosen)) + "\n")
        best = trial

        def with_tokens(tokens):
            trial = best.copy()
            put(trial, "".join(tokens))
            return reproduces(trial)

        # Line ends stay, so that the program keeps its lines.
        tokens = []
        for t in TOKEN.findall(get(best)):
            tokens += [piece for piece in re.split(r"(\n)", t) if piece]
        line_no = 0
        kept = []
        text_lines = get(best).split("\n")
        for i, t in enumerate(tokens):
            if t == "\n":
                line_no += 1
            elif not (line_no < len(text_lines) and pinned(text_lines[line_no])):
                kept.append(i)
        kept_set = set(kept)

        def text_of(chosen):
            chosen = set(chosen)
            return [t for i, t in enumerate(tokens) if i not in kept_set or i in chosen]

        chosen = ddmin(kept, lambda c: with_tokens(text_of(c)), budget)
        trial = best.copy()
        put(trial, "".join(text_of(chosen)))
        best = trial

    def set_main(p, text):
        p.main = text

    reduce_text(lambda p: p.main, set_main)
    for name in list(best.files):
        def set_file(p, text, name=name):
            p.files[name] = text
        reduce_text(lambda p, name=name: p.files[name], set_file)
    return best
