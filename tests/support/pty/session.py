"""A program run in a pseudo-terminal of a chosen size, played by a test as its user.

The program runs under jobshell.py, in the foreground of a new session whose
controlling terminal is the pseudo-terminal. Everything it writes to the
terminal runs through a model screen (vt.py); the test types keys, resizes the
window, stops and continues the program, and reads the screen back. The
terminal tests of qvw's console (tests/pty) and of qv's display (tests/pty_qv)
both run their programs through it.
"""

import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import vt  # noqa: E402

# Longer waits under a sanitizer build, which starts and runs more slowly.
SLOW = float(os.environ.get("TV_PTY_SLOW", "1"))


def pty_available():
    try:
        master, slave = os.openpty()
    except OSError:
        return False
    os.close(master)
    os.close(slave)
    return True


def set_window_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class Session:
    def __init__(self, argv, cwd, rows=24, columns=80, env=None, stdin=None, stdout_file=None):
        """argv: the program and its arguments. stdin: None for the terminal, or
        the bytes standard input reads from a file. stdout_file: a path that
        standard output goes to instead of the terminal."""
        self.master, self.slave = os.openpty()
        set_window_size(self.master, rows, columns)
        self.initial_modes = termios.tcgetattr(self.slave)  # before the program can change them
        self.screen = vt.Screen(rows, columns)
        self.raw = bytearray()
        self.lock = threading.Lock()
        self.last_output = time.monotonic()
        self.stopped_events = 0

        base = {k: v for k, v in os.environ.items() if k not in ("TRVDIR", "TRVINC")}
        base.update({"TERM": "xterm-256color", "LC_ALL": "C.UTF-8"})
        for key, value in (env or {}).items():
            if value is None:
                base.pop(key, None)
            else:
                base[key] = value

        control_in_r, control_in_w = os.pipe()    # harness -> shell
        control_out_r, control_out_w = os.pipe()  # shell -> harness
        slave_name = os.ttyname(self.slave)

        def become_terminal_owner():
            # A session leader without a terminal takes the first one it opens.
            fd = os.open(slave_name, os.O_RDWR)
            os.close(fd)

        stdin_target = self.slave
        self._stdin_file = None
        if stdin is not None:
            path = os.path.join(cwd, ".stdin")
            with open(path, "wb") as f:
                f.write(stdin)
            self._stdin_file = open(path, "rb")
            stdin_target = self._stdin_file
        stdout_target = self.slave
        self._stdout_file = None
        if stdout_file is not None:
            self._stdout_file = open(stdout_file, "wb")
            stdout_target = self._stdout_file

        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "jobshell.py"), str(control_in_r), str(control_out_w)] + argv,
            cwd=cwd, env=base, stdin=stdin_target, stdout=stdout_target, stderr=self.slave,
            start_new_session=True, preexec_fn=become_terminal_owner,
            pass_fds=(control_in_r, control_out_w))
        os.close(control_in_r)
        os.close(control_out_w)
        self.control_in = control_in_w
        self.control_out = os.fdopen(control_out_r, "r")
        line = self.control_out.readline().split()
        self.pid = int(line[1]) if len(line) == 2 and line[0] == "pid" else None

        self._running = True
        self._reader = threading.Thread(target=self._read_output, daemon=True)
        self._reader.start()

    # ---- the terminal side -------------------------------------------------------------
    def _read_output(self):
        while self._running:
            ready, _, _ = select.select([self.master], [], [], 0.02)
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.raw += data
                self.screen.feed(data)
                replies, self.screen.replies = self.screen.replies, []
                self.last_output = time.monotonic()
            for reply in replies:
                os.write(self.master, reply.encode())

    def type(self, keys):
        """Keys as the terminal sends them (text, or bytes such as b"\\x1b[D")."""
        if isinstance(keys, str):
            keys = keys.encode("utf-8")
        os.write(self.master, keys)

    def type_slowly(self, keys, pause=0.03):
        for k in keys:
            self.type(k)
            time.sleep(pause)

    def resize(self, rows, columns):
        """The window changes size; the terminal tells the foreground (SIGWINCH)."""
        with self.lock:
            self.screen.resize(rows, columns)
        set_window_size(self.master, rows, columns)

    def write_to_terminal(self, text):
        """Another program writes on the same terminal."""
        os.write(self.slave, text.encode() if isinstance(text, str) else text)

    # ---- the user's view ---------------------------------------------------------------
    def lines(self):
        with self.lock:
            return self.screen.lines()

    def text(self):
        with self.lock:
            return self.screen.text()

    def history(self):
        with self.lock:
            return self.screen.history()

    def cursor(self):
        with self.lock:
            return self.screen.row, self.screen.column

    def output(self):
        with self.lock:
            return bytes(self.raw)

    def settle(self, quiet=0.2):
        """Waits until the program has written nothing for `quiet` seconds."""
        quiet *= SLOW
        deadline = time.monotonic() + 10 * SLOW
        while time.monotonic() < deadline:
            with self.lock:
                idle = time.monotonic() - self.last_output
            if idle >= quiet:
                return
            time.sleep(0.02)

    def wait_for(self, condition, timeout=5.0, what=None):
        """Waits until condition(session) holds, or the screen shows the text given."""
        if isinstance(condition, str):
            text = condition
            condition = lambda s: text in s.text()  # noqa: E731
            what = what or repr(text)
        deadline = time.monotonic() + timeout * SLOW
        while time.monotonic() < deadline:
            if condition(self):
                return
            if self.proc.poll() is not None and not condition(self):
                time.sleep(0.1)  # its last output may still be on the way
                if condition(self):
                    return
                break
            time.sleep(0.02)
        raise AssertionError("timed out waiting for %s; the screen shows:\n%s" % (what or "the condition", self.text()))

    # ---- the terminal's modes: what the program is doing --------------------------------
    def modes(self):
        return termios.tcgetattr(self.slave)

    def editor_reading(self):
        """The console's line editor is reading: keys one by one, Ctrl-Z not a signal."""
        lflag, cc = self.modes()[3], self.modes()[6]
        return not (lflag & termios.ICANON) and cc[termios.VSUSP] in (b"\x00", 0)

    def keys_mode(self):
        return not (self.modes()[3] & termios.ICANON)

    def wait_editor(self, timeout=5.0):
        self.wait_for(lambda s: s.editor_reading(), timeout, "the line editor")
        self.settle(0.1)

    # ---- job control -------------------------------------------------------------------
    def stop(self):
        """Ctrl-Z from the shell's view: the program stops, the shell reports it."""
        os.killpg(self.pid, signal.SIGTSTP)
        return self.wait_stopped()

    def wait_stopped(self, timeout=5.0):
        ready, _, _ = select.select([self.control_out], [], [], timeout * SLOW)
        if not ready:
            return False
        return self.control_out.readline().strip() == "stopped"

    def fg(self):
        os.write(self.control_in, b"fg\n")

    # ---- the end -----------------------------------------------------------------------
    def wait_exit(self, timeout=10.0):
        try:
            status = self.proc.wait(timeout * SLOW)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("the program did not end; the screen shows:\n" + self.text())
        time.sleep(0.05)
        self.settle(0.1)
        return status

    def kill(self):
        if self.pid:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except OSError:
                pass
        try:
            self.proc.kill()
        except OSError:
            pass
        self.proc.wait()

    def close(self):
        if self.proc.poll() is None:
            self.kill()
        self._running = False
        self._reader.join(1)
        for fd in (self.master, self.slave, self.control_in):
            try:
                os.close(fd)
            except OSError:
                pass
        self.control_out.close()
        if self._stdin_file:
            self._stdin_file.close()
        if self._stdout_file:
            self._stdout_file.close()
