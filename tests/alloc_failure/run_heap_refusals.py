#!/usr/bin/env python3
"""Allocation-failure test: each program runs once as it is, counting its value
heap requests, and then again for each request number N with a heap that
refuses requests on purpose, in two ways: every request from the N-th on (the
region exhausted from there), and the N-th alone (one failure the allocator
must recover from by emptying its pools). Every such run must end either as
the first run did (same status and output) or with the out-of-memory report
and status 1; a signal, a hang, a sanitizer or leak report, or any other
ending fails the test.

Usage: run_heap_refusals.py --qvw PATH --qv PATH [-j N] [--timeout S]
                            [--most N] [-k TEXT] DIR

--most bounds the request numbers walked per program and way: past it, the
first and the last third of them are walked one by one and the rest spread
evenly between.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

OUT_OF_MEMORY = "Your program has run out of memory.\nOne moment please..."
# Texts no run may show: sanitizer and leak reports, an uncaught exception.
FORBIDDEN = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
             "terminate called", "internal error")


def environment():
    env = {k: v for k, v in os.environ.items() if k not in ("TRVDIR", "TRVINC")}
    for k in ("TV_REFUSE_HEAP", "TV_HEAP_REQUESTS"):
        env.pop(k, None)
    return env


def run(binary, program, timeout, plan=None):
    """(status or None on a hang, stdout, stderr, requests counted)."""
    ext = "qv" if os.path.basename(binary).endswith("_qv") else "qvw"
    with tempfile.TemporaryDirectory(prefix="tv_refusals_") as d:
        name = os.path.splitext(os.path.basename(program))[0] + "." + ext
        shutil.copy(program, os.path.join(d, name))
        env = environment()
        count_file = os.path.join(d, "requests.count")
        env["TV_HEAP_REQUESTS"] = count_file
        if plan is not None:
            env["TV_REFUSE_HEAP"] = plan
        try:
            p = subprocess.run([binary, name], cwd=d, env=env, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, "", "", 0
        requests = 0
        if os.path.exists(count_file):
            with open(count_file) as f:
                requests = int(f.read().strip() or 0)
        return (p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), requests)


def request_numbers(total, most):
    """1..total, or at most `most` of them: the first and the last third one by
    one (start-up, and the ending with its reports), the middle spread evenly."""
    if total <= most:
        return list(range(1, total + 1))
    third = most // 3
    first = list(range(1, third + 1))
    last = list(range(total - third + 1, total + 1))
    middle = [third + 1 + (total - 2 * third - 1) * i // (most - 2 * third - 1)
              for i in range(most - 2 * third)]
    return sorted(set(first + middle + last))


def fault_of(outcome, reference):
    """None when the run ended acceptably, else what went wrong."""
    status, out, err, _ = outcome
    if status is None:
        return "hang"
    if status < 0:
        return f"signal {-status}"
    for text in FORBIDDEN:
        if text in err or text in out:
            return f"'{text}' in the output"
    if (status, out, err) == reference[:3]:
        return None
    if status == 1 and OUT_OF_MEMORY in err:
        return None
    return f"status {status}, neither the normal ending nor the out-of-memory report"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qvw", required=True)
    ap.add_argument("--qv", required=True)
    ap.add_argument("-j", type=int, default=min(6, os.cpu_count() or 1))
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--most", type=int, default=300)
    ap.add_argument("-k", default="")
    ap.add_argument("dir")
    args = ap.parse_args()
    args.qvw, args.qv = os.path.abspath(args.qvw), os.path.abspath(args.qv)

    programs = sorted(os.path.join(args.dir, f) for f in os.listdir(args.dir)
                      if f.endswith(".tv") and args.k in f)
    failures = []
    runs = 0
    with concurrent.futures.ThreadPoolExecutor(args.j) as pool:
        for binary in (args.qvw, args.qv):
            for program in programs:
                label = f"{os.path.basename(binary)} {os.path.basename(program)}"
                reference = run(binary, program, args.timeout)
                status, out, err, total = reference
                bad = fault_of(reference, reference)
                if status is None or bad or total == 0:
                    failures.append(f"{label}: the run without refusals: {bad or 'no requests counted'}")
                    continue
                plans = []
                for n in request_numbers(total, args.most):
                    plans += [str(n), f"{n}:1"]
                futures = {pool.submit(run, binary, program, args.timeout, plan): plan
                           for plan in plans}
                endings = {"normal": 0, "out of memory": 0, "fault": 0}
                for future in concurrent.futures.as_completed(futures):
                    runs += 1
                    outcome = future.result()
                    fault = fault_of(outcome, reference)
                    if fault:
                        failures.append(f"{label} TV_REFUSE_HEAP={futures[future]}: {fault}")
                    endings["fault" if fault else
                            "normal" if outcome[:3] == reference[:3] else "out of memory"] += 1
                print(f"{label}: {total} requests, {len(plans)} runs with refusals: " +
                      ", ".join(f"{v} {k}" for k, v in endings.items()))

    for f in sorted(failures):
        print("FAIL", f)
    print(f"{runs} runs, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
