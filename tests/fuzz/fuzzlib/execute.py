"""Running one program, fork per program, and sorting what happened.

Each run gets a fresh directory holding the program and its files, standard
input from /dev/null, a clean environment, its own session (so that it can
neither reach the terminal nor outlive a kill), a time limit and a memory
limit: RLIMIT_AS for the release build; for the sanitizer build, whose shadow
memory needs a large reservation, ASan's own resident-size limit and a watchdog
on the resident size that this module reads from /proc.
"""

import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import threading
import time
from dataclasses import dataclass, field

# What may end a run without being a fault: compile errors, run-time errors
# with their report and status 1, the out-of-memory report, abort(n).
# Everything below is a finding.
SANITIZER = "sanitizer"
SIGNAL = "signal"
HANG = "hang"
INTERNAL = "internal-error"
MEMORY = "runaway-memory"
MACHINE = "machine-exception"
SILENT = "unreported-failure"
FINDING_CLASSES = [SANITIZER, SIGNAL, HANG, INTERNAL, MEMORY, MACHINE, SILENT]

# Outcomes that are not faults but are worth counting.
NORMAL = "normal-end"
ERROR_END = "reported-error"
OUT_OF_MEMORY = "out-of-memory-report"
SLOW = "slow-under-sanitizer"       # timed out under ASan, finished in the release build
MUTANT_LOOP = "mutant-loop"         # a mutated program that loops in its own code
PROGRAM_FAULT = "program-memory-fault"  # a peek or poke at a bad address, reported
OUTPUT_LIMIT = "output-limit"

SANITIZER_EXIT = 86
OUT_OF_MEMORY_TEXT = "Your program has run out of memory."
MACHINE_EXCEPTION_TEXT = "A machine-level exception occurred during execution of your program"
# The interpreter's own internal-error texts (the front end's InternalErr, the
# executor's RTInternal, the machine-operation dispatchers, the math report).
INTERNAL_PATTERNS = [re.compile(p, re.M) for p in [
    r"^Internal Error at ",
    r"^malformed IL in ",
    r"^no routine id for op",
    r"^no handler bound for opcode",
    r"^element path expected",
    r"internal error: machine operation",
    r"math function internal error",
]]
SANITIZER_PATTERNS = [re.compile(p) for p in [
    r"ERROR: AddressSanitizer: (?!hard rss limit)([\w-]+)",
    r"ERROR: LeakSanitizer: ([\w-]+)",
    r"(runtime error: [^\n]*)",
    r"ERROR: UndefinedBehaviorSanitizer: ([\w-]+)",
    r"AddressSanitizer:DEADLYSIGNAL",
]]
RSS_REPORT = re.compile(r"ERROR: AddressSanitizer: hard rss limit exhausted")
FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ in (\S+)(?: (\S+))?", re.M)
UBSAN_LOCATION = re.compile(r"^([^\s:]+\.(?:cpp|h)):(\d+):\d+: runtime error", re.M)
# Routines that touch memory the program names: a machine exception there is the
# program's own doing.
MEMORY_ROUTINES = re.compile(r"\b(peek|peek4s|peek4u|poke|poke4|mem_copy|mem_set|call|c_proc|c_func)\s*\(")
ABORT_CALL = re.compile(r"\babort\s*\(")

# The programs running now, so that an interrupted campaign leaves none behind.
running = set()
running_lock = threading.Lock()


def stop_all_runs():
    with running_lock:
        procs = list(running)
    for proc in procs:
        signal_group(proc, signal.SIGKILL)


@dataclass
class Builds:
    sanitizer: dict      # "qvw"/"qv" -> path
    release: dict


@dataclass
class Limits:
    timeout: float = 10.0           # seconds for a sanitizer run
    release_timeout: float = 10.0   # seconds for the release build's confirmation
    # Resident sizes that count as runaway memory: the value region (at most
    # 1.5 GB) and a margin; the sanitizer build adds its shadow memory.
    rss_mb: int = 2304
    release_rss_mb: int = 2048
    growing_mb: int = 512           # a run past its time that is this big gets 3 times as long
    address_space_mb: int = 4096    # RLIMIT_AS of release runs
    file_mb: int = 64               # RLIMIT_FSIZE: output and files a run may write


@dataclass
class Outcome:
    status: int = 0                 # exit status, or -signal
    stdout: bytes = b""
    stderr: bytes = b""
    error_file: bytes = b""         # qv.err, when left
    timed_out: bool = False
    rss_exceeded: bool = False
    peak_rss_mb: int = 0
    seconds: float = 0.0
    hang_stack: str = ""


@dataclass
class Verdict:
    kind: str                       # a finding class or a non-fault outcome
    signature: str = ""             # what tells one fault from another
    detail: str = ""                # a line for the summary
    outcome: Outcome = field(default_factory=Outcome)

    @property
    def is_finding(self):
        return self.kind in FINDING_CLASSES

    @property
    def key(self):
        return f"{self.kind}:{self.signature}"


def sanitizer_env():
    return {
        "ASAN_OPTIONS": ":".join([
            "detect_leaks=0",                 # the interpreter ends without freeing
            f"exitcode={SANITIZER_EXIT}",
            "abort_on_error=0",
            "handle_abort=1", "handle_segv=1", "handle_sigbus=1", "handle_sigfpe=1",
            "handle_sigill=1",
            "allow_user_segv_handler=1",     # the interpreter's own fault report may run
            "allocator_may_return_null=1",   # a refused allocation is the program's to report
            "detect_stack_use_after_return=0",
            "symbolize=1",
        ]),
        "UBSAN_OPTIONS": f"print_stacktrace=1:halt_on_error=1:exitcode={SANITIZER_EXIT}",
    }


def write_tree(directory, program, main_name):
    for name, text in program.files.items():
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text.encode("latin-1"))
    with open(os.path.join(directory, main_name), "wb") as f:
        f.write(program.main.encode("latin-1"))


def resident_mb(pid):
    try:
        with open(f"/proc/{pid}/statm") as f:
            return int(f.read().split()[1]) * resource.getpagesize() // (1024 * 1024)
    except (OSError, ValueError, IndexError):
        return 0


def read_head_and_tail(path, part=1 << 20):
    """A long output's beginning and end: a sanitizer report comes last."""
    try:
        with open(path, "rb") as f:
            head = f.read(2 * part)
            if len(head) < 2 * part:
                return head
            f.seek(-part, os.SEEK_END)
            return head[:part] + b"\n...\n" + f.read()
    except OSError:
        return b""


def read_capped(path, cap=1 << 20):
    try:
        with open(path, "rb") as f:
            return f.read(cap)
    except OSError:
        return b""


def run_program(program, binary_path, sanitized, limits, work_root, timeout=None, keep=False):
    """Runs the program once; gives its Outcome (and the run directory when keep)."""
    timeout = timeout if timeout is not None else (limits.timeout if sanitized else limits.release_timeout)
    directory = tempfile.mkdtemp(prefix="run_", dir=work_root)
    main_name = "main." + program.binary
    write_tree(directory, program, main_name)
    env = {"PATH": "/usr/bin:/bin", "HOME": directory, "TMPDIR": directory, "LANG": "C"}
    if sanitized:
        env.update(sanitizer_env())
        env["ASAN_OPTIONS"] += f":hard_rss_limit_mb={limits.rss_mb + 256}"

    # The limits are set by prlimit(1), which then runs the interpreter: a
    # preexec function is not safe in a program with threads.
    mb = 1024 * 1024
    command = ["prlimit", f"--fsize={limits.file_mb * mb}", "--core=0"]
    if not sanitized:
        command.append(f"--as={limits.address_space_mb * mb}")
    command += ["--", binary_path, main_name] + program.args

    out_path = os.path.join(directory, ".stdout")
    err_path = os.path.join(directory, ".stderr")
    outcome = Outcome()
    start = time.monotonic()
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        proc = subprocess.Popen(command, cwd=directory, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=err, env=env, start_new_session=True)
        with running_lock:
            running.add(proc)
        poll = 0.005
        while True:
            try:
                proc.wait(timeout=poll)
                break
            except subprocess.TimeoutExpired:
                pass
            poll = min(poll * 2, 0.05)
            rss = resident_mb(proc.pid)
            outcome.peak_rss_mb = max(outcome.peak_rss_mb, rss)
            if rss > (limits.rss_mb if sanitized else limits.release_rss_mb):
                outcome.rss_exceeded = True
                kill_group(proc)
                break
            now = time.monotonic()
            big = rss > limits.growing_mb     # may be on its way to the memory limit
            if now - start > timeout and not (big and now - start < 3 * timeout):
                outcome.timed_out = True
                if sanitized:
                    # ASan prints the stack of a SIGABRT: where the program was stuck.
                    signal_group(proc, signal.SIGABRT)
                    try:
                        proc.wait(timeout=5)
                    except subprocess.TimeoutExpired:
                        pass
                kill_group(proc)
                break
        proc.wait()
        with running_lock:
            running.discard(proc)
    outcome.seconds = time.monotonic() - start
    outcome.status = proc.returncode
    outcome.stdout = read_capped(out_path)
    outcome.stderr = read_head_and_tail(err_path)
    outcome.error_file = read_capped(os.path.join(directory, "qv.err"))
    if outcome.timed_out:
        outcome.hang_stack = "\n".join(interpreter_frames(outcome.stderr.decode("latin-1")))
    if keep:
        return outcome, directory
    shutil.rmtree(directory, ignore_errors=True)
    return outcome, None


def signal_group(proc, sig):
    try:
        os.killpg(proc.pid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def kill_group(proc):
    signal_group(proc, signal.SIGKILL)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        pass


def interpreter_frames(text):
    """The function names of the first stack in a sanitizer report, without the
    sanitizer's own frames and the C library's."""
    names = []
    last = -1
    for m in FRAME.finditer(text):
        number = int(re.match(r"\s*#(\d+)", m.group(0)).group(1))
        if number <= last:
            break   # the numbering starts again: the next stack
        last = number
        name, where = m.group(1).split("(")[0], m.group(2) or ""
        if name.startswith(RUNTIME_FRAME_PREFIXES) or any(lib in where for lib in RUNTIME_LIBRARIES):
            continue
        names.append(name)
    return names


RUNTIME_FRAME_PREFIXES = ("__asan", "__ubsan", "__sanitizer", "__interceptor", "___interceptor",
                          "_start", "__libc", "__GI_", "__strlen", "__mem", "__str")
RUNTIME_LIBRARIES = ("libc.so", "libasan", "libubsan", "libstdc++", "libm.so")


def hang_signature(stack):
    """The innermost opcode handler of a stuck run: where the time goes."""
    for frame in stack.splitlines():
        if frame.startswith("op") or "::op" in frame:
            return frame
    return stack.splitlines()[0] if stack else ""


def sanitizer_signature(text):
    for p in SANITIZER_PATTERNS:
        m = p.search(text)
        if not m:
            continue
        what = m.group(1) if m.groups() else "DEADLYSIGNAL"
        if what.startswith("runtime error"):
            loc = UBSAN_LOCATION.search(text)
            where = f"{os.path.basename(loc.group(1))}:{loc.group(2)}" if loc else ""
            # the message without its values, so that one fault has one signature
            what = re.sub(r"-?\d[\d.e+-]*", "N", what)[:80]
            return f"{what} @ {where}"
        frames = interpreter_frames(text)[:3]
        return f"{what} in {' < '.join(frames)}"
    return None


def uses_memory_routines(program):
    texts = [program.main] + list(program.files.values())
    return any(MEMORY_ROUTINES.search(t) for t in texts)


def calls_abort(program):
    texts = [program.main] + list(program.files.values())
    return any(ABORT_CALL.search(t) for t in texts)


def classify(program, outcome, sanitized):
    """The verdict on one run (hangs not yet confirmed on the release build)."""
    err = outcome.stderr.decode("latin-1")
    if outcome.rss_exceeded or RSS_REPORT.search(err):
        return Verdict(MEMORY, "resident size", f"peak {outcome.peak_rss_mb} MB", outcome)
    if outcome.timed_out:
        where = " < ".join(outcome.hang_stack.splitlines()[:4])
        return Verdict(HANG, hang_signature(outcome.hang_stack), f"no end after {outcome.seconds:.0f} s: {where}",
                       outcome)
    sig = sanitizer_signature(err) if sanitized else None
    if sig:
        return Verdict(SANITIZER, sig, first_line_with(err, "ERROR:") or first_line_with(err, "runtime error"),
                       outcome)
    if outcome.status < 0:
        number = -outcome.status
        name = signal.Signals(number).name if number in signal.Signals._value2member_map_ else str(number)
        if number == signal.SIGXFSZ:
            return Verdict(OUTPUT_LIMIT, "", "", outcome)
        return Verdict(SIGNAL, name, f"killed by {name}", outcome)
    for p in INTERNAL_PATTERNS:
        m = p.search(err)
        if m:
            line = first_line_with(err, m.group(0).strip())
            return Verdict(INTERNAL, re.sub(r"\d+", "N", line)[:80], line, outcome)
    if MACHINE_EXCEPTION_TEXT in err and not uses_memory_routines(program):
        return Verdict(MACHINE, "", "a fault inside the interpreter reported as the program's", outcome)
    if outcome.status == 0:
        return Verdict(NORMAL, outcome=outcome)
    if OUT_OF_MEMORY_TEXT in err:
        return Verdict(OUT_OF_MEMORY, outcome=outcome)
    if outcome.status == 1 and (err.strip() or outcome.error_file):
        return Verdict(ERROR_END, outcome=outcome)
    if calls_abort(program):
        return Verdict(ERROR_END, outcome=outcome)
    return Verdict(SILENT, f"status {outcome.status}",
                   f"status {outcome.status} with no report", outcome)


def first_line_with(text, part):
    for line in text.splitlines():
        if part in line:
            return line.strip()[:200]
    return ""


def judge(program, builds, limits, work_root):
    """Runs the program on the sanitizer build and gives the verdict; a hang is
    run again on the release build, and counts only if it hangs there too."""
    binary = builds.sanitizer[program.binary]
    outcome, _ = run_program(program, binary, True, limits, work_root)
    verdict = classify(program, outcome, True)
    if verdict.kind == SANITIZER and verdict.signature.startswith(FAULT_SIGNALS) \
            and uses_memory_routines(program):
        return judge_program_fault(program, builds, limits, work_root, verdict)
    if verdict.kind != HANG:
        return verdict
    release, _ = run_program(program, builds.release[program.binary], False, limits, work_root)
    if release.rss_exceeded:
        return Verdict(MEMORY, "resident size", f"release build past {limits.release_rss_mb} MB "
                       f"(sanitizer build {outcome.peak_rss_mb} MB when stopped)", release)
    if not release.timed_out:
        return Verdict(SLOW, "", f"{release.seconds:.1f} s in the release build", outcome)
    if program.origin.startswith("mutant") and running_program(outcome.hang_stack):
        # A mutation can make a loop of the program's own endless (or a count
        # huge): a mutant's hang counts only outside the program's execution.
        # Generated programs end by construction, so each of their hangs counts.
        return Verdict(MUTANT_LOOP, verdict.signature, verdict.detail, outcome)
    return verdict


FAULT_SIGNALS = ("SEGV", "BUS", "FPE", "ILL", "DEADLYSIGNAL")


def judge_program_fault(program, builds, limits, work_root, verdict):
    """A fault at an address the program gave: the sanitizer stops it before
    the interpreter's own report can run, so the release build decides. A
    report there is the sound end; a bare signal is a finding."""
    release, _ = run_program(program, builds.release[program.binary], False, limits, work_root)
    if release.status < 0:
        name = signal.Signals(-release.status).name
        return Verdict(SIGNAL, f"{name} at an address of the program, no report",
                       f"release build killed by {name}; sanitizer: {verdict.signature}", release)
    return Verdict(PROGRAM_FAULT, outcome=release)


def running_program(stack):
    return any(f == "do_exec" for f in stack.splitlines())
