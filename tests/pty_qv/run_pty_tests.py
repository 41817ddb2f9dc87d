#!/usr/bin/env python3
"""qv in a pseudo-terminal: what its display draws, read through the model
terminal of the terminal tests (tests/support/pty), the keys it takes, and the
terminal as qv leaves it. Exits 77 (skipped) when no pseudo-terminal can be had.

    run_pty_tests.py path/to/qv [-k TEXT]
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "pty"))
from session import SLOW, Session, pty_available  # noqa: E402
from vt import Screen  # noqa: E402

SKIPPED = 77

RUNS = []  # the runs of the case being run, closed when it ends


class Run:
    """qv running a program in a pseudo-terminal, its output kept as it came."""

    def __init__(self, qv, source, rows=25, columns=80, term="xterm"):
        self.rows, self.columns = rows, columns
        self.dir = tempfile.mkdtemp(prefix="tv_pty_qv_")
        with open(os.path.join(self.dir, "p.qv"), "w") as f:
            f.write(source)
        env = {"TERM": term, "LANG": "C.UTF-8", "LC_ALL": None, "LC_CTYPE": None}
        self.session = Session([qv, "p.qv"], self.dir, rows, columns, env=env)
        self.pid = self.session.pid
        self.status = None
        RUNS.append(self)

    @property
    def output(self):
        return self.session.output()

    def pump(self, seconds):
        """Lets qv run and draw for that long."""
        time.sleep(seconds * SLOW)

    def wait_for(self, text, seconds=10):
        try:
            self.session.wait_for(lambda s: text in s.output(), seconds, repr(text))
        except AssertionError:
            pass  # the case's own checks say what is missing

    def resize(self, rows, columns):
        self.session.resize(rows, columns)
        self.rows, self.columns = rows, columns

    def screen_since(self, mark):
        s = Screen(self.rows, self.columns)
        s.feed(self.output[mark:])
        return s

    def screen(self):
        return self.screen_since(0)

    def type(self, data):
        self.session.type(data)

    def finish(self, seconds=10):
        self.status = self.session.wait_exit(seconds)
        return self

    def finish_ok(self):
        self.finish()
        expect(self.status == 0, "qv ended with %d: %r" % (self.status, self.output[-300:]))
        return self

    def modes(self):
        return self.session.modes()

    def close(self):
        self.session.close()
        shutil.rmtree(self.dir, True)


def expect(condition, what):
    if not condition:
        raise AssertionError(what)


def expect_restored(run):
    """The terminal as qv found it: its own colours, cursor, wrap and line mode."""
    tail = run.output[-200:]
    expect(b"\x1b[0m\x1b[?7h\x1b[?25h" in tail, "no restore sequence at the end: %r" % tail)
    lflag = run.modes()[3]
    expect(lflag & termios.ICANON and lflag & termios.ECHO, "the terminal is left without line mode and echo")


# ---- the cases ------------------------------------------------------------------------------

def text_after_clear_position_and_colour(qv):
    run = Run(qv, 'puts(1, "before")\nclear_screen()\nposition(3, 5)\nmachine_proc(9, 12)\nmachine_proc(10, 1)\n'
                  'puts(1, "Hello")\nmachine_proc(9, 7)\nmachine_proc(10, 0)\nputs(1, " world\\n")\n'
                  '? machine_func(25, 0)\n').finish_ok()
    s = run.screen()
    expect(s.line(0) == "", "line 1 not cleared: %r" % s.line(0))
    expect(s.line(2) == "    Hello world", "line 3: %r" % s.line(2))
    hello = s.cell(2, 4)  # light red on blue: ANSI bright red (9) on blue (4)
    expect(hello.char == "H" and hello.fg == 9 and hello.bg == 4, "Hello's colours: %r" % hello)
    world = s.cell(2, 10)
    expect(world.char == "w" and world.fg is None and world.bg is None, "world's colours: %r" % world)
    expect(s.line(3) == "{4,1}", "line 4: %r" % s.line(3))
    expect((s.row, s.column) == (4, 0), "the cursor rests at %r" % ((s.row, s.column),))
    expect_restored(run)


def code_page_437_as_utf8(qv):
    run = Run(qv, 'puts(1, {201, 205, 187, 32, 130, 227})\n').finish_ok()
    line = run.screen().line(0)
    expect(line == "\u2554\u2550\u2557 \u00e9\u03c0", "box drawing and letters: %r" % line)


def lines_beyond_the_bottom_scroll(qv):
    run = Run(qv, 'for i = 1 to 30 do\n    printf(1, "line %d\\n", i)\nend for\n', rows=25).finish_ok()
    s = run.screen()
    expect(s.line(0) == "line 7" and s.line(23) == "line 30", "scrolled screen: %r / %r" % (s.line(0), s.line(23)))


def a_small_terminal_shows_the_rows_around_the_cursor(qv):
    run = Run(qv, 'position(20, 1)\nputs(1, "low")\nposition(2, 1)\nputs(1, "high")\nposition(20, 4)\n'
                  'object k\nk = machine_func(26, 0)\n', rows=10, columns=40)
    run.wait_for(b"low")
    run.pump(0.3)
    s = run.screen()
    expect(s.line(9) == "low", "last terminal row: %r" % s.line(9))
    expect((s.row, s.column) == (9, 3), "cursor at %r" % ((s.row, s.column),))
    run.type(b"x")
    run.finish_ok()


def a_resize_while_waiting_for_a_key_redraws_at_once(qv):
    run = Run(qv, 'position(20, 1)\nputs(1, "low")\nposition(2, 1)\nputs(1, "high")\nposition(20, 4)\n'
                  'object k\nk = machine_func(26, 0)\n', rows=25, columns=80)
    run.wait_for(b"low")
    run.pump(0.3)
    mark = len(run.output)
    run.resize(10, 40)
    run.pump(0.5)
    s = run.screen_since(mark)
    expect(s.line(9) == "low", "last row after the resize: %r" % s.line(9))
    run.type(b"x")
    run.finish_ok()


def graphics_as_half_blocks(qv):
    run = Run(qv, 'object r\nr = machine_func(5, 19)\nmachine_proc(11, {4, 1, {{0, 0}, {159, 0}, {159, 99}, {0, 99}}})\n'
                  'r = machine_func(26, 0)\n', rows=25, columns=80)
    run.wait_for("\u2580".encode())
    run.pump(0.3)
    s = run.screen()
    red = (170, 0, 0)
    # 320 x 200 on 80 x 25: four pixels a column, four a half row.
    inside, outside = s.cell(5, 10), s.cell(20, 60)
    expect(inside.char == "\u2580" and inside.fg == red and inside.bg == red, "inside: %r" % inside)
    expect(outside.char == "\u2580" and outside.fg == (0, 0, 0) and outside.bg == (0, 0, 0), "outside: %r" % outside)
    edge = s.cell(12, 10)  # pixel rows 96..103: the upper half red, the lower black
    expect(edge.fg == red and edge.bg == (0, 0, 0), "the bottom edge: %r" % edge)
    run.type(b" ")
    run.finish_ok()
    expect_restored(run)


def keys_and_a_typed_line(qv):
    run = Run(qv, 'puts(1, "keys: ")\n? {machine_func(26, 0), machine_func(26, 0), machine_func(26, 0)}\n'
                  'sequence s\nputs(1, "Name? ")\ns = gets(0)\nputs(1, "Hello, " & s)\n? machine_func(25, 0)\n')
    run.wait_for(b"keys:")
    run.pump(0.2)
    run.type(b"a")
    run.pump(0.2)
    run.type(b"\x1b[A")
    run.pump(0.2)
    run.type(b"\x1bOP")
    run.wait_for(b"Name?")
    run.pump(0.2)
    run.type(b"Bob\r")
    run.finish_ok()
    s = run.screen()
    expect(s.line(0) == "keys: {97,328,315}", "keys: %r" % s.line(0))
    expect(s.line(1) == "Name? Bob", "the typed line on the screen: %r" % s.line(1))
    expect(s.line(2) == "Hello, Bob", "after it: %r" % s.line(2))
    expect(s.line(3) == "{4,1}", "the text position after it: %r" % s.line(3))
    expect_restored(run)


def get_key_does_not_wait(qv):
    run = Run(qv, 'integer k\nk = -1\nputs(1, "polling")\nwhile k = -1 do\n    k = get_key()\nend while\n? k\n')
    run.wait_for(b"polling")
    run.pump(0.3)
    expect(run.status is None, "qv ended before a key")
    run.type(b"q")
    run.finish_ok()
    expect(run.screen().line(0) == "polling113", "the key polled: %r" % run.screen().line(0))


def restored_after_a_signal(qv):
    run = Run(qv, 'puts(1, "waiting")\nobject k\nk = machine_func(26, 0)\n')
    run.wait_for(b"waiting")
    run.pump(0.3)
    os.kill(run.pid, signal.SIGTERM)
    run.finish()
    expect(run.status == 128 + signal.SIGTERM, "status %d" % run.status)
    expect_restored(run)


def a_program_that_shows_nothing_leaves_the_terminal_alone(qv):
    run = Run(qv, 'integer fn\nfn = open("out.txt", "w")\nputs(fn, "x")\nclose(fn)\n').finish_ok()
    expect(run.output == b"", "qv drew: %r" % run.output)


def plain_text_for_a_dumb_terminal(qv):
    run = Run(qv, 'clear_screen()\nposition(3, 5)\nputs(1, "a\\tb\\n")\n', term="dumb").finish_ok()
    expect(run.output == b"a\tb\r\n", "plain text: %r" % run.output)


CASES = [
    text_after_clear_position_and_colour,
    code_page_437_as_utf8,
    lines_beyond_the_bottom_scroll,
    a_small_terminal_shows_the_rows_around_the_cursor,
    a_resize_while_waiting_for_a_key_redraws_at_once,
    graphics_as_half_blocks,
    keys_and_a_typed_line,
    get_key_does_not_wait,
    restored_after_a_signal,
    a_program_that_shows_nothing_leaves_the_terminal_alone,
    plain_text_for_a_dumb_terminal,
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("qv")
    parser.add_argument("-k", default="")
    args = parser.parse_args()
    if not pty_available():
        print("skipped: no pseudo-terminal")
        return SKIPPED
    failed = 0
    passed = 0
    for case in CASES:
        if args.k not in case.__name__:
            continue
        try:
            case(os.path.abspath(args.qv))
            passed += 1
        except AssertionError as e:
            failed += 1
            print("FAIL %s: %s" % (case.__name__, e))
        finally:
            while RUNS:
                RUNS.pop().close()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
