"""A minimal job-control shell for the terminal tests.

Started as the leader of a new session whose controlling terminal is the test's
pseudo-terminal, it runs one program in a process group of its own in the
terminal's foreground, as an interactive shell does. When the program stops
(Ctrl-Z, SIGTSTP), the shell takes the terminal back, writes the shell's
"Stopped" line on it and reports "stopped" on its control pipe; the line "fg"
on the control pipe puts the program back in the foreground and continues it.
The shell's exit status is the program's (128 + the signal that ended it).

Usage: jobshell.py CONTROL_IN CONTROL_OUT PROGRAM [ARGS...]
"""

import os
import signal
import sys


def main():
    control_in = int(sys.argv[1])
    control_out = int(sys.argv[2])
    argv = sys.argv[3:]
    tty = os.open("/dev/tty", os.O_RDWR)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # the shell hands the terminal on from the background

    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(tty, os.getpid())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.close(tty)
        os.close(control_in)
        os.close(control_out)
        os.execv(argv[0], argv)

    try:
        os.setpgid(pid, pid)
    except OSError:
        pass  # the child did it first (or has already gone)
    try:
        os.tcsetpgrp(tty, pid)
    except OSError:
        pass
    os.write(control_out, b"pid %d\n" % pid)
    control = os.fdopen(control_in, "r")

    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            os.tcsetpgrp(tty, os.getpgrp())
            os.write(tty, b"\r\n[1]+  Stopped                 qvw\r\n$ ")
            os.write(control_out, b"stopped\n")
            command = control.readline().strip()
            if command != "fg":
                os.killpg(pid, signal.SIGKILL)
                continue
            os.write(tty, b"fg\r\nqvw\r\n")
            os.tcsetpgrp(tty, pid)
            os.killpg(pid, signal.SIGCONT)
            continue
        if os.WIFSIGNALED(status):
            sys.exit(128 + os.WTERMSIG(status))
        sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
