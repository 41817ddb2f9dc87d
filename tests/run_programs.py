#!/usr/bin/env python3
"""Program tests: runs Tarvonia programs with the real qvw and qv binaries and
compares what they do with the expectations written at the end of each program.

Usage: run_programs.py --qvw PATH --qv PATH [-k TEXT] [-j N] [--timeout S] [--keep]
                       DIR_OR_CASE...

A case is one file <area>/<name>.tv. Its expectations are comment lines at its
end, starting at the first line that begins with "--==":

    puts(1, "hello\\n")
    --== binary: both           qvw, qv or both (default both)
    --== args: one "two words"  extra command-line words after the program name
                                (shell-style quoting); "args: none" starts the
                                binary with no program name at all (the prompt)
    --== program: {name}        the program-name word instead of the copied file
                                name (here: without its extension)
    --== stdin: abc\\n           standard input; escapes \\n \\t \\r \\\\ \\xNN
                                (default: empty input; blanks around a value
                                are dropped, write \\x20 to keep one)
    --== env: NAME=value        set a variable (repeatable; the value takes the
                                escapes of stdin); "env: NAME" unsets it
    --== file: sub/data.txt     create a file in the case directory; its contents
    --| line one                are the "--|" lines that follow
    --== dir: sub/empty         create a directory (repeatable)
    --== stdout:                expected standard output in the "--|" lines
    --| hello
    --== stderr:                expected standard error (same form)
    --== qv.err: none           "none": no qv.err file may exist afterwards; else
                                its expected contents in "--|" lines. Omitted
                                means none.
    --== status: 0              expected exit status (default 0)

"--| text" is the line "text\\n" (one blank after the bar is dropped, the rest is
kept); "--|" alone is an empty line. A section whose text must not end in a
newline ends with the line "--== noeol". Omitted stdout and stderr mean empty.

What the two binaries share is written once: in stdout, stderr and qv.err texts
"{ext}" stands for the binary's extension, and a line written "--|[qvw] text" or
"--|[qv] text" belongs to that binary's text only (e.g. qvw's pause):

    --== stderr:
    --| x.{ext}:2
    --| x has not been declared
    --| x = 1
    --| ^
    --|
    --|[qvw]
    --|[qvw] Press Enter

Any directive may also be limited to one binary by a suffix: "--== stdout[qv]:",
"--== status[qvw]: 1", "--== stdin[qvw]: \\n". The limited form wins over the
plain one for that binary.

Each run gets a fresh temporary directory: the case is copied there as
<name>.qvw for qvw and <name>.qv for qv, the binary starts with that directory as
its working directory and the copied file name as its first argument, with a
clean copy of the environment in which TRVDIR and TRVINC are unset unless the
case sets them. In args, program, stdin, env values and file names "{dir}" stands
for the case directory, "{name}" for the case name and "{ext}" for the binary's
default extension (qvw or qv). In actual output the case directory's path is
shown as "{dir}", so expectations can name files in it.

Each run has a time limit (10 s; 60 s for a sanitizer build; --timeout
overrides); running out of time is a failure. Runs go in parallel. The last line
printed is "N passed, N failed"; the exit status is 1 when anything failed.
"""

import argparse
import concurrent.futures
import difflib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

BINARIES = ("qvw", "qv")
DIRECTIVE = re.compile(r"^--==\s*([A-Za-z_.]+)(?:\[(qvw|qv)\])?\s*:?\s*(.*)$")
TEXT_LINE = re.compile(r"^--\|(?:\[(qvw|qv)\])?(.*)$")
SECTIONS = ("stdout", "stderr", "qv.err", "file")


class CaseError(Exception):
    """A case file that does not follow the format above."""


@dataclass
class Section:
    lines: list = field(default_factory=list)   # (binary or None, text)
    noeol: bool = False
    none: bool = False

    def text(self, binary):
        """The section's text for one binary: its plain lines and the lines
        limited to that binary."""
        if self.none:
            return None
        body = "".join(line + "\n" for only, line in self.lines if only in (None, binary))
        if self.noeol and body.endswith("\n"):
            body = body[:-1]
        return body


@dataclass
class Case:
    path: str
    area: str
    name: str
    source: bytes
    # directive -> {None: value for both, "qvw": value, "qv": value}
    settings: dict = field(default_factory=dict)
    env: list = field(default_factory=list)      # (binary or None, name, value or None)
    files: list = field(default_factory=list)    # (binary or None, path, Section)
    dirs: list = field(default_factory=list)     # (binary or None, path)

    def get(self, key, binary, default=None):
        values = self.settings.get(key, {})
        if binary in values:
            return values[binary]
        return values.get(None, default)

    def binaries(self):
        which = self.get("binary", None, "both").strip()
        if which == "both":
            return list(BINARIES)
        if which in BINARIES:
            return [which]
        raise CaseError(f"binary must be qvw, qv or both, not {which!r}")


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\" or i + 1 == len(text):
            out.append(c)
            i += 1
            continue
        n = text[i + 1]
        if n == "x" and re.fullmatch(r"[0-9A-Fa-f]{2}", text[i + 2:i + 4] or ""):
            out.append(chr(int(text[i + 2:i + 4], 16)))
            i += 4
            continue
        out.append({"n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(n, "\\" + n))
        i += 2
    return "".join(out)


def parse_case(path, root):
    with open(path, "rb") as f:
        source = f.read()
    rel = os.path.relpath(path, root)
    area = os.path.dirname(rel) or "."
    name = os.path.splitext(os.path.basename(path))[0]
    case = Case(path=path, area=area, name=name, source=source)
    lines = source.decode("latin-1").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    start = next((i for i, l in enumerate(lines) if l.startswith("--==")), None)
    if start is None:
        return case
    current = None  # the Section that "--|" lines go to
    current_binary = None  # the binary that Section is limited to
    for number, raw in enumerate(lines[start:], start + 1):
        line = raw.rstrip("\r")
        text_line = TEXT_LINE.match(line)
        if text_line:
            if current is None:
                raise CaseError(f"line {number}: '--|' outside a section")
            only, body = text_line.groups()
            if only and current_binary and only != current_binary:
                raise CaseError(f"line {number}: a {only} line in a {current_binary} section")
            current.lines.append((only, body[1:] if body.startswith(" ") else body))
            continue
        m = DIRECTIVE.match(line)
        if not m:
            if line.strip() == "":
                continue
            raise CaseError(f"line {number}: not a '--==' or '--|' line: {line!r}")
        key, binary, value = m.group(1), m.group(2), m.group(3).strip()
        if key == "noeol":
            if current is None:
                raise CaseError(f"line {number}: noeol outside a section")
            current.noeol = True
            current = None
            continue
        current = None
        current_binary = binary
        if key in ("stdout", "stderr", "qv.err"):
            section = Section(none=(value == "none"))
            if value not in ("", "none"):
                raise CaseError(f"line {number}: {key} takes its text in '--|' lines")
            case.settings.setdefault(key, {})[binary] = section
            current = None if section.none else section
        elif key == "file":
            if not value:
                raise CaseError(f"line {number}: file needs a name")
            section = Section()
            case.files.append((binary, value, section))
            current = section
        elif key == "dir":
            case.dirs.append((binary, value))
        elif key == "env":
            name_, eq, val = value.partition("=")
            case.env.append((binary, name_.strip(), val if eq else None))
        elif key in ("binary", "args", "program", "stdin", "status"):
            case.settings.setdefault(key, {})[binary] = value
        else:
            raise CaseError(f"line {number}: unknown directive {key!r}")
    return case


@dataclass
class Outcome:
    label: str
    passed: bool
    report: str = ""


def expand(text, directory, case, binary):
    return text.replace("{dir}", directory).replace("{name}", case.name).replace("{ext}", binary)


def expected(case, what, binary, default):
    """The expected stdout, stderr or qv.err text for one binary, None for "none".
    {ext} stands for the binary's extension; {dir} is left as it is, since the
    actual output shows the case directory that way."""
    text = case.get(what, binary, default).text(binary)
    return None if text is None else text.replace("{ext}", binary)


def show(text):
    """Lines of a text for a diff, with invisible characters made visible."""
    shown = []
    for line in text.splitlines(keepends=True):
        body = line[:-1] if line.endswith("\n") else line
        body = "".join(c if c == "\t" or 32 <= ord(c) < 127 or ord(c) > 159
                       else f"\\x{ord(c):02x}" for c in body)
        shown.append(body + ("\n" if line.endswith("\n") else "  (no newline at end)\n"))
    return shown


def compare(what, expected, actual, problems):
    if expected == actual:
        return
    diff = difflib.unified_diff(show(expected), show(actual),
                                f"expected {what}", f"actual {what}", lineterm="\n")
    problems.append(f"{what} differs:\n" + "".join("    " + d for d in diff).rstrip("\n"))


def run_case(case, binary, exe, timeout, keep):
    label = f"{case.area}/{case.name} [{binary}]"
    directory = tempfile.mkdtemp(prefix=f"tv-{case.name}-")
    try:
        main_name = f"{case.name}.{binary}"
        with open(os.path.join(directory, main_name), "wb") as f:
            f.write(case.source)
        for d_binary, rel in case.dirs:
            if d_binary in (None, binary):
                os.makedirs(os.path.join(directory, expand(rel, directory, case, binary)),
                            exist_ok=True)
        for f_binary, rel, section in case.files:
            if f_binary in (None, binary):
                target = os.path.join(directory, expand(rel, directory, case, binary))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "wb") as f:
                    f.write(section.text(binary).encode("latin-1"))

        env = {k: v for k, v in os.environ.items() if k not in ("TRVDIR", "TRVINC")}
        for e_binary, name, value in case.env:
            if e_binary in (None, binary):
                if value is None:
                    env.pop(name, None)
                else:
                    env[name] = unescape(expand(value, directory, case, binary))

        args = case.get("args", binary, "")
        program = expand(case.get("program", binary, main_name), directory, case, binary)
        if args == "none":
            argv = [exe]
        else:
            argv = [exe, program] + [expand(a, directory, case, binary)
                                     for a in shlex.split(args)]
        stdin = unescape(expand(case.get("stdin", binary, ""), directory, case, binary))
        stdin = stdin.encode("latin-1")

        proc = subprocess.Popen(argv, cwd=directory, env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        try:
            out, err = proc.communicate(stdin, timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            return Outcome(label, False, f"  timed out after {timeout} s")
        except BrokenPipeError:
            out, err = proc.communicate()

        def actual_text(data):
            return data.decode("latin-1").replace(directory, "{dir}")

        problems = []
        status = proc.returncode
        expected_status = case.get("status", binary, "0")
        if status < 0:
            problems.append(f"killed by signal {-status} ({signal.Signals(-status).name})")
        elif str(status) != expected_status.strip():
            problems.append(f"exit status {status}, expected {expected_status}")
        for what, data in (("stdout", out), ("stderr", err)):
            compare(what, expected(case, what, binary, Section()) or "", actual_text(data),
                    problems)
        err_path = os.path.join(directory, "qv.err")
        err_exists = os.path.isfile(err_path)
        expected_err = expected(case, "qv.err", binary, Section(none=True))
        if expected_err is None:
            if err_exists:
                with open(err_path, "rb") as f:
                    problems.append("qv.err was written but none was expected:\n    " +
                                    "    ".join(show(actual_text(f.read()))).rstrip("\n"))
        elif not err_exists:
            problems.append("qv.err was expected but not written")
        else:
            with open(err_path, "rb") as f:
                compare("qv.err", expected_err, actual_text(f.read()), problems)
        if problems:
            command = " ".join(shlex.quote(a) for a in [binary] + argv[1:])
            report = f"  command: {command}\n" + "\n".join("  " + p for p in problems)
            if keep:
                report += f"\n  kept: {directory}"
            return Outcome(label, False, report)
        return Outcome(label, True)
    finally:
        if not keep:
            shutil.rmtree(directory, ignore_errors=True)


def find_cases(paths):
    found = []
    for p in paths:
        if os.path.isdir(p):
            for dirpath, _, names in os.walk(p):
                for n in sorted(names):
                    if n.endswith(".tv"):
                        found.append((os.path.join(dirpath, n), p))
        elif p.endswith(".tv"):
            found.append((p, os.path.dirname(os.path.dirname(p)) or "."))
    return sorted(found)


def sanitized(exe):
    try:
        with open(exe, "rb") as f:
            return b"__asan_init" in f.read()
    except OSError:
        return False


def main():
    ap = argparse.ArgumentParser(description="Runs the program tests.")
    ap.add_argument("--qvw", help="path of the qvw binary")
    ap.add_argument("--qv", help="path of the qv binary")
    ap.add_argument("-k", dest="filter", default="", help="run only cases whose path holds this")
    ap.add_argument("-j", dest="jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--timeout", type=float, help="seconds per run")
    ap.add_argument("--keep", action="store_true", help="keep the directories of failed runs")
    ap.add_argument("paths", nargs="+", help="case directories or .tv files")
    opts = ap.parse_args()
    exes = {"qvw": opts.qvw, "qv": opts.qv}
    exes = {k: os.path.abspath(v) if v else None for k, v in exes.items()}
    if not any(exes.values()):
        ap.error("give --qvw, --qv or both")
    timeout = opts.timeout or (60.0 if any(sanitized(e) for e in exes.values() if e) else 10.0)

    outcomes = []
    jobs = []
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        for path, root in find_cases(opts.paths):
            if opts.filter not in path:
                continue
            try:
                case = parse_case(path, root)
                binaries = case.binaries()
            except CaseError as e:
                outcomes.append(Outcome(os.path.relpath(path, root), False, f"  bad case: {e}"))
                continue
            for binary in binaries:
                if exes[binary]:
                    jobs.append((f"{case.area}/{case.name} [{binary}]",
                                 pool.submit(run_case, case, binary, exes[binary],
                                             timeout, opts.keep)))
        for label, job in jobs:
            try:
                outcomes.append(job.result())
            except Exception as e:  # the runner's own failure counts against the case
                outcomes.append(Outcome(label, False, f"  could not run: {e!r}"))

    failed = [o for o in outcomes if not o.passed]
    for o in sorted(failed, key=lambda o: o.label):
        print(f"FAIL {o.label}\n{o.report}\n")
    print(f"{len(outcomes) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
