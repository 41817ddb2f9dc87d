#!/usr/bin/env python3
"""qvw's console in a terminal, as its user sees it: qvw runs in a
pseudo-terminal of a chosen size under a job-control shell; the tests type
keys, resize the window, stop and continue the program, and read the screen
back through a model terminal.

Usage: test_console.py --qvw PATH [unittest options]
Exits with 77 (skipped) when no pseudo-terminal can be opened.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "pty"))

from session import SLOW, Session, pty_available  # noqa: E402

QVW = None
SKIPPED = 77

LEFT, RIGHT, UP, HOME, END, DELETE, F1 = "\x1b[D", "\x1b[C", "\x1b[A", "\x1b[H", "\x1b[F", "\x1b[3~", "\x1bOP"
BACKSPACE, CTRL_H, CTRL_Z, CTRL_D, CTRL_C = "\x7f", "\x08", "\x1a", "\x04", "\x03"
KEYPAD_ENTER = "\x1bOM"

# Reads one line, then shows it as character codes on the next line.
READ_ONE_LINE = """
puts(1, "Name? ")
object line
line = gets(0)
puts(1, "\\n")
? line
"""

# A busy wait that reads nothing, for keys typed ahead.
BUSY = """
procedure busy(atom seconds)
    atom t
    t = time() + seconds
    while time() < t do end while
end procedure
"""


def codes(text):
    return "{" + ",".join(str(ord(c)) for c in text) + "}"


class ConsoleCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qvw-pty-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def program(self, text, name="t.qvw"):
        with open(os.path.join(self.dir, name), "w") as f:
            f.write(text)
        return name

    def start(self, text, rows=24, columns=80, args=None, **kw):
        argv = [QVW] + ([self.program(text)] if args is None else args)
        s = Session(argv, self.dir, rows, columns, **kw)
        self.addCleanup(s.close)
        return s

    def run_lines(self, keys, program=READ_ONE_LINE):
        """Types keys at the program's first line read; the screen after it ends."""
        s = self.start(program)
        s.wait_editor()
        s.type(keys)
        self.assertEqual(s.wait_exit(), 0, s.text())
        return s

    def assertShows(self, s, row, text):
        self.assertEqual(s.lines()[row], text, "\n" + s.text())


# ---- the line editor ---------------------------------------------------------------------

class LineEditor(ConsoleCase):
    def test_keys_of_the_editor(self):
        cases = [
            ("Left erases like Backspace", "abx" + LEFT + "c\r", "abc"),
            ("Backspace and Ctrl-H erase", "abxy" + BACKSPACE + CTRL_H + "c\r", "abc"),
            ("erasing at the start column does nothing", BACKSPACE + LEFT + "ok\r", "ok"),
            ("other keys are ignored", "a" + HOME + RIGHT + UP + END + DELETE + F1 + "\x1bx" + "\t\x01b\r", "ab"),
            ("characters outside 26..127 are ignored", "a\u00e9b\r", "ab"),
            ("blanks and punctuation are kept", " x, y!\r", " x, y!"),
            ("the keypad Enter ends the line", "ab" + KEYPAD_ENTER, "ab"),
            ("Ctrl-J ends the line", "ab\n", "ab"),
        ]
        for what, keys, line in cases:
            with self.subTest(what):
                s = self.run_lines(keys)
                self.assertShows(s, 0, "Name? " + line)
                self.assertShows(s, 1, codes(line + "\n"))

    def test_a_line_reaches_at_most_column_78(self):
        for prompt in ("Name? ", "", "x" * 77, "x" * 78):
            with self.subTest(prompt=prompt):
                program = ('puts(1, "%s") object a a = gets(0) puts(1, "\\n") ? length(a) '
                           'if length(a) > 1 then ? a[$-1] else ? 0 end if' % prompt)
                s = self.run_lines("x" * 100 + BACKSPACE + "yz\r", program)
                accepted = max(78 - len(prompt), 0)
                line = ("x" * (accepted - 1) + "y") if accepted else ""
                self.assertShows(s, 0, prompt + line)
                self.assertEqual(s.lines()[1:3], [str(accepted + 1), str(ord(line[-1]) if line else 0)])

    def test_enter_echoes_nothing(self):
        s = self.run_lines("42\r", 'puts(1, "Age? ") object a a = gets(0) puts(1, "Next")')
        self.assertShows(s, 0, "Age? 42Next")
        self.assertShows(s, 1, "")

    def test_ctrl_z_then_enter_is_the_end_of_input(self):
        s = self.run_lines("ab" + CTRL_Z + "\r", 'object a a = gets(0) puts(1, "\\n") ? a a = gets(0) ? a')
        self.assertShows(s, 0, "ab\u2192")  # Ctrl-Z is echoed as its code page 437 glyph
        self.assertShows(s, 1, codes("ab"))  # the line up to the Ctrl-Z, without a line end

    def test_ctrl_d_on_an_empty_line_ends_input(self):
        program = 'object a a = gets(0) ? a a = gets(0) ? a'
        s = self.start(program)
        s.wait_editor()
        s.type("x" + CTRL_D)  # not on an empty line: ignored
        s.type(BACKSPACE + CTRL_D)
        s.wait_for("-1")
        s.type("k\r")
        self.assertEqual(s.wait_exit(), 0)
        self.assertShows(s, 0, "-1")
        self.assertShows(s, 1, "k" + codes("k\n"))

    def test_getc_gives_the_edited_line_character_by_character(self):
        s = self.run_lines("hi\r", 'for i = 1 to 3 do ? getc(0) end for')
        self.assertEqual(s.lines()[:3], ["hi104", "105", "10"])

    def test_ctrl_z_is_the_editors_key_and_ctrl_c_still_interrupts(self):
        s = self.start(READ_ONE_LINE)
        found = s.initial_modes
        s.wait_editor()
        s.type(CTRL_Z)
        s.wait_for("\u2192")
        self.assertIsNone(s.proc.poll())
        s.type(CTRL_C)
        self.assertEqual(s.wait_exit(), 128 + signal.SIGINT)
        after = s.modes()
        self.assertEqual(after[3], found[3])  # local modes as they were
        self.assertEqual(after[0], found[0])
        self.assertIn(b"\x1b[?25h", s.output()[-40:])

    def test_job_control_outside_reads(self):
        s = self.start(BUSY + 'puts(1, "working") busy(1.5) puts(1, " done") ' + READ_ONE_LINE)
        found = s.initial_modes
        s.wait_for("working")
        s.type(CTRL_Z)  # the terminal's suspend key: the program is not reading
        self.assertTrue(s.wait_stopped(), "the program did not stop")
        stopped = s.modes()
        self.assertEqual(stopped[3], found[3], "the terminal is given back before the stop")
        s.fg()
        s.wait_for("Name?", 10)
        s.wait_editor()
        self.assertFalse(s.modes()[3] & termios.ICANON)
        self.assertIn("working done", s.text())
        self.assertNotIn("Stopped", s.text())
        s.type("y\r")
        self.assertEqual(s.wait_exit(), 0)


class FileNamePromptAndPauses(ConsoleCase):
    def test_prompt_edits_the_file_name(self):
        self.program('puts(1, "running\\n")', "hello.qvw")
        s = self.start(None, args=[])
        s.wait_for("file name to execute?")
        s.wait_editor()
        s.type("helxo" + LEFT + LEFT + "lo\r")
        self.assertEqual(s.wait_exit(), 0, s.text())
        lines = s.lines()
        at = next(i for i, l in enumerate(lines) if l.startswith("file name to execute?"))
        self.assertEqual(lines[at], "file name to execute? hello")
        self.assertEqual(lines[at + 1], "running")

    def test_a_file_that_cannot_be_opened_and_its_pause(self):
        s = self.start(None, args=[])
        s.wait_for("file name to execute?")
        s.wait_editor()
        s.type("nothere\r")
        s.wait_for("Press Enter")
        s.wait_editor()
        s.type("\r")
        self.assertEqual(s.wait_exit(), 1)
        lines = s.lines()
        at = next(i for i, l in enumerate(lines) if l.startswith("Can't open"))
        self.assertEqual(lines[at - 1:at + 4], ["file name to execute? nothere", "Can't open nothere.qvw", "", "Press Enter", ""])
        self.assertEqual(s.cursor()[0], at + 3, "nothing more is written after the pause")

    def test_the_pause_after_a_run_time_error_reads_through_the_editor(self):
        s = self.start('puts(1, "start\\n") machine_proc(8, 5)')
        s.wait_for("Press Enter...")
        s.wait_editor()
        s.type("x" + BACKSPACE + "\r")
        self.assertEqual(s.wait_exit(), 1)
        self.assertNotIn("x", "".join(s.lines()[s.lines().index("Press Enter..."):]))


class TypeAhead(ConsoleCase):
    def test_keys_typed_while_busy_are_shown_and_editable(self):
        s = self.start(BUSY + 'puts(1, "busy\\n") busy(1) ' + READ_ONE_LINE)
        s.wait_for("busy")
        s.type("ab" + BACKSPACE + "cd")
        time.sleep(0.2)
        self.assertNotIn("cd", s.text(), "keys typed while busy are not echoed into the picture")
        s.wait_for("Name? acd")
        s.type(BACKSPACE + "\r")
        self.assertEqual(s.wait_exit(), 0)
        self.assertShows(s, 1, "Name? ac")
        self.assertShows(s, 2, codes("ac\n"))

    def test_an_enter_typed_ahead_ends_the_first_line_only(self):
        s = self.start(BUSY + 'busy(1) object a a = gets(0) puts(1, "|") a = gets(0) puts(1, "\\n") ? a')
        s.type("one\rtw")
        s.wait_for("one|tw")
        s.type("o\r")
        self.assertEqual(s.wait_exit(), 0)
        self.assertShows(s, 1, codes("two\n"))


# ---- the screen drawn again in every kind of read --------------------------------------

class Redraw(ConsoleCase):
    READS = [
        ("gets", 'puts(1, "Reading") object a a = gets(0)', "\r"),
        ("wait_key", 'puts(1, "Reading") object a a = machine_func(26, 0)', "k"),
        ("get_key loop", 'puts(1, "Reading") while get_key() = -1 do end while', "k"),
        ("the pause", 'puts(1, "Reading") machine_proc(8, 5)', "\r"),
    ]

    def wait_reading(self, s):
        s.wait_for("Reading")
        s.wait_for(lambda s: s.keys_mode(), what="key mode")
        s.settle(0.2)

    def test_a_resize_draws_the_screen_again_at_once(self):
        for what, program, key in self.READS:
            with self.subTest(what):
                s = self.start(program)
                self.wait_reading(s)
                s.write_to_terminal("\x1b[2;1Hstale text\x1b[5;3Hmore")
                s.resize(20, 70)
                s.wait_for(lambda s: "stale" not in s.text() and "more" not in s.text(), 3, "the redraw")
                self.assertTrue(s.lines()[0].startswith("Reading"))
                s.type(key)
                s.wait_exit()

    def test_continuing_after_a_stop_draws_the_screen_again(self):
        for what, program, key in self.READS:
            with self.subTest(what):
                s = self.start(program)
                self.wait_reading(s)
                self.assertTrue(s.stop(), "the program did not stop")
                s.wait_for("Stopped")
                s.fg()
                s.wait_for(lambda s: "Stopped" not in s.text(), 3, "the redraw")
                self.assertTrue(s.lines()[0].startswith("Reading"))
                s.type(key)
                s.wait_exit()


# ---- a child's output stays ----------------------------------------------------------------

class ChildOutput(ConsoleCase):
    def test_the_console_goes_on_below_what_a_child_wrote(self):
        listing = "printf 'one\\ntwo\\nthree\\n'"
        cases = [
            ("system", 'system("%s", 0)' % listing),
            ("system, mode 2", 'system("%s", 2)' % listing),
            ("system_exec", 'object r r = system_exec("sh -c \\"%s\\"", 0)' % listing),
            ("a child's error messages", 'system("%s >&2", 0)' % listing),
        ]
        for what, call in cases:
            with self.subTest(what):
                s = self.start('puts(1, "before\\n") %s puts(1, "after\\n") puts(1, "end")' % call)
                self.assertEqual(s.wait_exit(), 0)
                self.assertEqual(s.lines()[:5], ["before", "one", "two", "three", "after"])
                self.assertShows(s, 5, "end")
                self.assertEqual(s.cursor(), (6, 0), "the next program's output comes below")

    def test_a_child_that_scrolls_the_terminal(self):
        s = self.start('puts(1, "top\\n") system("seq 1 30", 0) puts(1, "after\\n") puts(1, "end")', rows=20)
        self.assertEqual(s.wait_exit(), 0)
        # The last row written was the terminal's last: at exit it scrolls one up.
        self.assertEqual(s.lines()[15:20], ["29", "30", "after", "end", ""])
        self.assertIn("top", s.history())

    def test_the_console_continues_a_childs_unfinished_line(self):
        s = self.start('puts(1, "a\\n") system("printf half", 0) puts(1, "-done\\nnext")')
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(s.lines()[:3], ["a", "half-done", "next"])

    def test_the_key_wait_after_a_child_reads_the_terminal(self):
        s = self.start('puts(1, "made\\n") system("echo listed", 1) puts(1, "after\\n") ? gets(0)',
                       stdin=b"from the file\n")
        s.wait_for("listed")
        s.wait_for(lambda s: s.keys_mode(), what="key mode")
        s.settle(0.2)
        self.assertNotIn("after", s.text())
        s.type("k")
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(s.lines()[:4], ["made", "listed", "after", codes("from the file\n")])


# ---- terminal sizes --------------------------------------------------------------------------

class TerminalSizes(ConsoleCase):
    def test_a_narrow_terminal_follows_the_cursor_and_shows_everything_at_exit(self):
        s = self.start(BUSY + """
puts(1, "Name? ")
position(3, 70)
puts(1, "far right")
busy(0.5)
position(4, 1)
machine_proc(8, {1, 2})
""", rows=20, columns=60)
        s.wait_for("far right")  # the view moved right to the cursor
        s.wait_for("Press Enter...")
        self.assertIn("argument to scroll() must be a sequence of length 3", s.text())
        s.wait_editor()
        s.type("\r")
        self.assertEqual(s.wait_exit(), 1)
        # At exit every row the console holds is on the terminal, wrapped at its edge.
        lines = s.lines()
        at = lines.index(" " * 9 + "far right")
        self.assertEqual(lines[at - 3:at], ["Name?", "", ""])
        self.assertIn("argument to scroll() must be a sequence of length 3", lines)

    def test_a_short_terminal_shows_the_rows_last_written_at_exit(self):
        s = self.start("""
for i = 1 to 25 do position(i, 1) printf(1, "row %d", i) end for
position(1, 1)
""", rows=20, columns=80)
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(s.history()[-6:], ["row 21", "row 22", "row 23", "row 24", "row 25", ""])

    def test_a_short_terminal_follows_the_cursor_down(self):
        s = self.start(BUSY + 'for i = 1 to 24 do printf(1, "line %d\\n", i) end for puts(1, "bottom") busy(1)',
                       rows=20, columns=80)
        s.wait_for("bottom")
        self.assertEqual(s.lines()[0], "line 6")
        self.assertShows(s, 19, "bottom")
        s.wait_exit()

    def test_a_larger_terminal_shows_the_console_at_its_top_left(self):
        s = self.start("""
? machine_func(13, 0)
object r
r = machine_func(12, 20)
for i = 1 to 22 do printf(1, "line %d\\n", i) end for
puts(1, repeat('x', 85))
""", rows=30, columns=100)
        self.assertEqual(s.wait_exit(), 0)
        lines = s.lines()
        self.assertEqual(lines[17:20], ["line 22", "x" * 80, "xxxxx"])  # 80 columns, 20 rows
        self.assertEqual(lines[20:30], [""] * 10)

    def test_the_console_keeps_its_start_size(self):
        s = self.start("? machine_func(13, 0) position(25, 80) puts(1, \"!\") position(26, 1)",
                       rows=20, columns=60)
        s.wait_for("Press Enter...")
        s.type("\r")
        self.assertEqual(s.wait_exit(), 1)
        self.assertIn("{1,3,25,80,0,0,32,1}", s.history())
        self.assertIn("attempt to move cursor off the screen to line 26, column 1", " ".join(s.history()))


# ---- dumb terminals and redirected input ---------------------------------------------------------

class DumbTerminal(ConsoleCase):
    def test_plain_text_without_escape_sequences(self):
        for term in ("dumb", None):
            with self.subTest(TERM=term):
                s = self.start('puts(1, "Name? ") object a a = gets(0) position(5, 5) machine_proc(9, 4) '
                               'clear_screen() puts(1, "\\nhi ") puts(1, a) machine_proc(8, 1)',
                               env={"TERM": term})
                s.wait_editor()
                s.type("abd" + BACKSPACE + "c" + LEFT + LEFT + "x\r")
                s.wait_for("Press Enter...")
                s.wait_editor()
                s.type("\r")
                self.assertEqual(s.wait_exit(), 1)
                out = s.output()
                self.assertNotIn(b"\x1b", out)
                self.assertTrue(out.startswith(b"Name? abd\b \bc\b \b\b \bx\r\nhi ax"), out)
                self.assertIn(b"Press Enter...", out)


class RedirectedInput(ConsoleCase):
    def test_keys_come_from_the_terminal_and_lines_from_standard_input(self):
        s = self.start('puts(1, "press\\n") ? machine_func(26, 0) ? gets(0) ? get_key() ? gets(0)',
                       stdin=b"line one\nline two\n")
        s.wait_for("press")
        s.wait_for(lambda s: s.keys_mode(), what="key mode")
        s.type("q")
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(s.lines()[:5], ["press", "113", codes("line one\n"), "-1", codes("line two\n")])

    def test_standard_output_to_a_file_with_the_keyboard_still_read(self):
        out = os.path.join(self.dir, "out.txt")
        s = self.start('puts(1, "Name? ") object a a = gets(0) puts(1, a) puts(2, "shown\\n") ? get_key()',
                       stdout_file=out)
        s.wait_editor()
        s.type("ab" + BACKSPACE + "c\r")
        self.assertEqual(s.wait_exit(), 0)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"Name? ac\n-1\n")
        # The editor's echo and standard error reach the terminal as plain text.
        self.assertEqual(s.output(), b"ab\b \bcshown\r\n")

    def test_with_both_redirected_keys_come_from_the_terminal_when_first_asked_for(self):
        out = os.path.join(self.dir, "out.txt")
        s = self.start('puts(1, "printed\\n") ? machine_func(26, 0) ? get_key()', stdin=b"", stdout_file=out)
        s.wait_for(lambda s: s.keys_mode(), what="key mode")
        s.type("q")
        self.assertEqual(s.wait_exit(), 0)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"printed\n113\n-1\n")
        self.assertEqual(s.modes(), s.initial_modes, "the terminal's modes come back at exit")


class OutputOrder(ConsoleCase):
    def test_standard_output_comes_before_the_reports(self):
        cases = [
            ("run-time error", 'puts(1, "out 1\\n") puts(2, "err 1\\n") puts(1, "out 2\\n") ? 1/0',
             ["out 1", "err 1", "out 2", "", "t.qvw:1 "]),
            ("library error", 'puts(1, "out\\n") ? repeat(1, -1)', ["out", "", "Fatal run-time error:"]),
            ("the pause", 'puts(1, "out\\n") machine_proc(8, 1)', ["out", "", "Fatal run-time error:"]),
        ]
        for what, program, first_lines in cases:
            with self.subTest(what):
                name = self.program(program)
                done = subprocess.run([QVW, name], cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, start_new_session=True, timeout=30 * SLOW)
                lines = done.stdout.decode("latin-1").split("\n")
                self.assertEqual(lines[:len(first_lines)], first_lines, done.stdout)


def main():
    global QVW
    parser = argparse.ArgumentParser()
    parser.add_argument("--qvw", required=True)
    args, rest = parser.parse_known_args()
    QVW = os.path.abspath(args.qvw)
    if not pty_available():
        print("no pseudo-terminal can be opened: skipped")
        sys.exit(SKIPPED)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
