"""The in-process libFuzzer target of the compiler (build-fuzz/tests/fuzz/fuzz_compile):
one campaign for a chosen time, then each artifact it left (crash, leak, timeout,
out-of-memory) minimised and described."""

import glob
import os
import re
import shutil
import signal
import subprocess

from . import language

ARTIFACT_KINDS = ("crash-", "leak-", "timeout-", "oom-", "slow-unit-")
REPORT_LINE = re.compile(r"(ERROR: \w+Sanitizer: [^\n]*|runtime error: [^\n]*|"
                         r"ERROR: libFuzzer: [^\n]*|compile_target: [^\n]*|Internal Error at [^\n]*)")


def environment(work, includes=None):
    env = dict(os.environ)
    env["TMPDIR"] = work
    env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0:allocator_may_return_null=1:symbolize=1"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    env.pop("TRVINC", None)
    env.pop("TRVDIR", None)
    if includes:
        env["TRVINC"] = includes
    return env


def write_include_files(source_root, directory):
    """The include files of the program tests, so that an input's include
    statements find files: the first of each name."""
    from .mutate import load_cases
    os.makedirs(directory, exist_ok=True)
    for case in load_cases(os.path.join(source_root, "tests", "programs")):
        for name, text in case.files.items():
            if "/" in name or not name.endswith((".e", ".ew")):
                continue
            path = os.path.join(directory, name)
            if not os.path.exists(path):
                with open(path, "wb") as f:
                    f.write(text.encode("latin-1"))
    return directory


def run_campaign(target, source_root, out_dir, seconds, workers, log):
    """Runs libFuzzer for `seconds` with `workers` processes; gives the artifact paths."""
    corpus = os.path.join(out_dir, "corpus")
    work = os.path.join(out_dir, "tmp")
    os.makedirs(corpus, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    dictionary = os.path.join(out_dir, "tarvonia.dict")
    language.write_dictionary(source_root, dictionary)
    seeds = os.path.join(source_root, "tests", "programs")
    includes = write_include_files(source_root, os.path.join(out_dir, "includes"))
    args = [target, f"-max_total_time={int(seconds)}", f"-dict={dictionary}",
            f"-artifact_prefix={out_dir}/", "-close_fd_mask=3", "-timeout=10",
            "-rss_limit_mb=3072", "-max_len=16384", "-detect_leaks=0", "-print_final_stats=1"]
    if workers > 1:
        args += [f"-fork={workers}", "-ignore_crashes=1", "-ignore_timeouts=1", "-ignore_ooms=1"]
    args += [corpus, seeds]
    with open(log, "wb") as f:
        proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=f, stderr=subprocess.STDOUT,
                                env=environment(work, includes), start_new_session=True)
        campaigns.append(proc)
        status = proc.wait()
    shutil.rmtree(work, ignore_errors=True)
    return status, artifacts(out_dir)


campaigns = []   # the libFuzzer processes started, each the leader of its own group


def stop_campaigns():
    for proc in campaigns:
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass


def artifacts(out_dir):
    found = []
    for path in sorted(glob.glob(os.path.join(out_dir, "*"))):
        name = os.path.basename(path)
        if name.startswith(ARTIFACT_KINDS) and not name.endswith((".min", ".txt")):
            found.append(path)
    return found


def describe(target, artifact, out_dir):
    """Runs the target on one artifact; gives the report's first telling line."""
    work = os.path.join(out_dir, "tmp")
    os.makedirs(work, exist_ok=True)
    proc = subprocess.run([target, "-timeout=10", "-rss_limit_mb=3072", artifact],
                          stdin=subprocess.DEVNULL, capture_output=True,
                          env=environment(work, os.path.join(out_dir, "includes")))
    text = proc.stderr.decode("latin-1")
    with open(artifact + ".txt", "w", encoding="latin-1") as f:
        f.write(text)
    m = REPORT_LINE.search(text)
    return m.group(1) if m else f"exit status {proc.returncode}"


def minimise(target, artifact, out_dir, seconds=120):
    """libFuzzer's own minimisation of a crashing input; gives the smallest file."""
    work = os.path.join(out_dir, "tmp")
    os.makedirs(work, exist_ok=True)
    result = artifact + ".min"
    if os.path.basename(artifact).startswith(("timeout-", "oom-", "slow-unit-")):
        return artifact   # minimising these takes a run per step of their full length
    subprocess.run([target, "-minimize_crash=1", f"-max_total_time={seconds}", "-timeout=10",
                    f"-exact_artifact_path={result}", artifact],
                   stdin=subprocess.DEVNULL, capture_output=True,
                   env=environment(work, os.path.join(out_dir, "includes")))
    return result if os.path.exists(result) else artifact


def final_stats(log):
    """The campaign's numbers from libFuzzer's log: runs and coverage."""
    try:
        with open(log, encoding="latin-1") as f:
            text = f.read()
    except OSError:
        return {}
    stats = {}
    for key in ("stat::number_of_executed_units", "stat::peak_rss_mb"):
        values = re.findall(re.escape(key) + r":\s*(\d+)", text)
        if values:
            stats[key.split("::")[1]] = sum(int(v) for v in values)
    runs = re.findall(r"#(\d+):?\s+(?:DONE|pulse|NEW|REDUCE|cov:)", text)
    if runs and "number_of_executed_units" not in stats:
        stats["number_of_executed_units"] = int(runs[-1])
    cov = re.findall(r"cov: (\d+) ft: (\d+)", text)
    if cov:
        stats["coverage"] = max(int(c) for c, _ in cov)
        stats["features"] = max(int(f) for _, f in cov)
    return stats
