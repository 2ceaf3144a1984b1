#!/usr/bin/python3
"""Startup benchmark: process start to the stand-in page's load event, and memory after load.

Compares tallygrove with a bare GTK + WebKitWebView loader of the same engine configuration (the
reference), the same loader without the sandbox, WebKitGTK's MiniBrowser and Chromium in app
mode, in interleaved rounds of one invocation. See bench/README.md.
"""

import argparse
import json
import os
import platform
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the checkout free of __pycache__ next to the bench

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The desktop and the stand-in are the GUI tests' own.
sys.path.insert(0, os.path.join(REPO, "tests", "integration"))

from harness.processes import become_subreaper  # noqa: E402
from startup_bench import cpuload, prereqs, proctree, report  # noqa: E402
from startup_bench.desktop import desktop as running_desktop  # noqa: E402
from startup_bench.programs import REFERENCE, all_programs, profile_env  # noqa: E402
from startup_bench.standin import STANDIN_HOST_PORT, URL, LoadLog, TestCa, running_server  # noqa: E402


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build-dir", default=os.path.join(REPO, "build"),
                   help="CMake build folder (configured for the stand-in if new)")
    p.add_argument("--program", help="tallygrove binary (default: BUILD/src/main/tallygrove)")
    p.add_argument("--bare-loader", help="bare loader binary (default: BUILD/bench/tallygrove-bare-loader)")
    p.add_argument("--rounds", type=int, default=9, help="measured rounds (default 9)")
    p.add_argument("--warmup", type=int, default=1,
                   help="unrecorded rounds first, so every program starts from a warm disk cache (default 1)")
    p.add_argument("--settle", type=float, default=2.0, help="seconds between load and the PSS reading")
    p.add_argument("--load-timeout", type=float, default=60.0)
    p.add_argument("--term-timeout", type=float, default=5.0, help="SIGTERM to SIGKILL deadline")
    p.add_argument("--pause", type=float, default=0.5, help="idle seconds between two runs")
    p.add_argument("--idle-threshold", type=float, default=0.25,
                   help="before each run, wait while more than this share of the CPUs is busy")
    p.add_argument("--idle-wait", type=float, default=10.0, help="longest such wait, seconds")
    p.add_argument("--port-wait", type=float, default=300.0,
                   help="how long to wait for port 8443 while another run uses it")
    p.add_argument("--only", help="comma-separated program names to run (the reference is always run)")
    p.add_argument("--json", help="write the results to this file")
    p.add_argument("--ca-dir", help="test CA folder (default: BUILD/bench/test-ca, reused between runs)")
    p.add_argument("--work-dir", help="keep profiles and logs here instead of a removed temp folder")
    p.add_argument("--no-build", action="store_true", help="do not configure or build anything")
    return p.parse_args()


def run_once(program, round_no, run_dir, base_env, log, helper_pids, args):
    shutil.rmtree(run_dir, ignore_errors=True)  # a cold profile, even in a reused --work-dir
    env = profile_env(base_env, run_dir)
    argv = program.prepare(env["HOME"], URL)
    run = {"round": round_no, "ok": False, "time_to_load_s": None, "pss_kb": None}
    run["idle_wait_s"], run["busy_before"] = cpuload.wait_until_quiet(args.idle_threshold, args.idle_wait)
    offset = log.mark()
    with open(os.path.join(run_dir, "output.log"), "wb") as out:
        foreign = cpuload.ForeignCpu(helper_pids)
        start = time.time()  # the clock starts just before the process does
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT, start_new_session=True)
    try:
        record, first_request = log.wait_for_load(offset, args.load_timeout, lambda: proc.poll() is None)
        run["time_to_load_s"] = record["time"] - start
        # Splits startup (processes, TLS) from the page's own load.
        run["time_to_first_request_s"] = None if first_request is None else first_request - start
        run.update(foreign.finish(proctree.members(proc.pid)))
        client = record["client"]
        run["page"] = {k: client.get(k) for k in ("href", "innerWidth", "innerHeight", "devicePixelRatio")}
        time.sleep(args.settle)
        run.update(proctree.measure(proc.pid))
        run["ok"] = proc.poll() is None
        if not run["ok"]:
            run["error"] = "the program exited after the load"
    except (TimeoutError, RuntimeError) as e:
        run["error"] = str(e)
    finally:
        run["killed_after_deadline"] = len(proctree.end(proc, args.term_timeout))
    if not run["ok"]:
        with open(os.path.join(run_dir, "output.log"), "rb") as f:
            run["output_tail"] = f.read()[-1500:].decode(errors="replace")
    if not args.work_dir:
        shutil.rmtree(run_dir, ignore_errors=True)
    return run


def describe_run(program, run):
    if not run["ok"]:
        return f"  {program.name}: FAILED ({run.get('error')})"
    return (f"  {program.name}: {run['time_to_load_s']:.3f} s, "
            f"{run['pss_kb'] / 1024:.1f} MiB in {len(run['processes'])} processes, "
            f"other load {100 * run['foreign_share']:.0f}% (waited {run['idle_wait_s']:.0f} s)")


def ensure_trust(ca):
    if not ca.system_trusts_server():
        print("  the system no longer trusts the stand-in's CA (replaced by another run?); "
              "installing ours again", file=sys.stderr, flush=True)
        ca.install()
        if not ca.system_trusts_server():
            raise RuntimeError(f"the system store does not trust {ca.ca_cert}")


def versions():
    def pkg(name):
        return subprocess.run(["dpkg-query", "-W", "-f=${Version}", name],
                              capture_output=True, text=True).stdout or None
    return {"webkit2gtk": pkg("libwebkit2gtk-4.1-0"), "chromium": pkg("chromium"),
            "gtk3": pkg("libgtk-3-0"), "kernel": platform.release(), "cpus": os.cpu_count()}


def resolve_binaries(args, build_dir):
    """Builds what is needed and returns (tallygrove or None, bare loader, notes)."""
    program = os.path.abspath(args.program or os.path.join(build_dir, "src", "main", "tallygrove"))
    loader = os.path.abspath(args.bare_loader or os.path.join(build_dir, "bench", "tallygrove-bare-loader"))
    notes = []
    prereqs.ensure_packages(prereqs.RUN_PACKAGES + ([] if args.no_build else prereqs.BUILD_PACKAGES))
    if not args.no_build:
        targets = ([] if args.bare_loader else ["tallygrove-bare-loader"]) + \
                  ([] if args.program else ["tallygrove"])
        for target in prereqs.build(REPO, build_dir, URL, targets):
            notes.append(f"target {target} did not build")
    if not os.access(loader, os.X_OK):
        raise RuntimeError(f"no bare loader at {loader}")
    if not os.access(program, os.X_OK):
        notes.append(f"tallygrove not measured: no program at {program}")
        program = None
    elif not prereqs.binary_mentions(program, STANDIN_HOST_PORT):
        # Its address is compiled in: a build for another one would never reach the stand-in.
        notes.append(f"tallygrove not measured: {program} was not built for {URL} "
                     f"(configure with -DTALLYGROVE_APP_URL={URL})")
        program = None
    return program, loader, notes


def measure_all(args, programs, ca, work_dir):
    """The interleaved rounds; returns ({program: [run, ...]}, description of the desktop)."""
    results = {p.name: [] for p in programs}
    ca.install()
    with running_desktop(work_dir) as desktop, \
            running_server(REPO, ca, work_dir, args.port_wait) as server:
        base_env = dict(os.environ, **desktop.env)
        log = LoadLog(server.log_path)

        def helper_pids():
            pids = {os.getpid(), server.process.pid}
            for pid in desktop.pids():
                pids.update(proctree.members(pid))  # with what the session bus activated
            return pids

        for index in range(args.warmup + args.rounds):
            warm = index < args.warmup
            round_no = 0 if warm else index - args.warmup + 1
            label = f"warm-up {index + 1}/{args.warmup}" if warm else f"round {round_no}/{args.rounds}"
            print(label, file=sys.stderr, flush=True)
            ensure_trust(ca)
            shift = index % len(programs)  # rotate the order so no program always goes first
            for program in programs[shift:] + programs[:shift]:
                run_dir = os.path.join(work_dir, "runs", f"{index:02d}-{program.name}")
                run = run_once(program, round_no, run_dir, base_env, log, helper_pids, args)
                print(describe_run(program, run), file=sys.stderr, flush=True)
                if not warm:
                    results[program.name].append(run)
                time.sleep(args.pause)
        return results, desktop.description


def print_report(summary, verdicts, results, rounds, notes):
    print()
    print(report.table(summary, rounds))
    print()
    if verdicts:
        print(report.verdict_line(verdicts))
    print(report.noise_line(results))
    print()
    print("For the README:")
    print("\n".join(report.readme_lines(summary, verdicts, rounds)))
    for note in notes:
        print("note: " + note)


def write_json(path, args, programs, results, summary, verdicts, desktop, load_before, notes):
    data = {
        "url": URL,
        "config": {k: getattr(args, k) for k in ("rounds", "warmup", "settle", "load_timeout",
                                                 "term_timeout", "pause", "idle_threshold", "idle_wait")},
        "profile": "cold: fresh HOME and XDG folders for every run",
        "desktop": desktop,
        "load_average_before_after": [load_before, os.getloadavg()],
        "versions": versions(),
        "programs": {p.name: {"description": p.description} for p in programs},
        "runs": results,
        "summary": summary,
        "other_load": report.noise(results),
        "targets": verdicts,
        "readme_lines": report.readme_lines(summary, verdicts, args.rounds),
        "notes": notes,
    }
    with open(path, "w") as f:
        json.dump(data, f, indent=2)


def main():
    args = parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))  # so the finally blocks clean up
    build_dir = os.path.abspath(args.build_dir)
    program, loader, notes = resolve_binaries(args, build_dir)
    for note in notes:
        print("note: " + note, file=sys.stderr)

    ca = TestCa(REPO, os.path.abspath(args.ca_dir or os.path.join(build_dir, "bench", "test-ca")))
    programs = all_programs(program, loader, ca.ca_cert)
    if args.only:
        wanted = set(args.only.split(",")) | {REFERENCE}
        programs = [p for p in programs if p.name in wanted]

    work_dir = os.path.abspath(args.work_dir) if args.work_dir else tempfile.mkdtemp(prefix="startup-bench-")
    os.makedirs(work_dir, exist_ok=True)
    become_subreaper()
    load_before = os.getloadavg()
    try:
        results, desktop = measure_all(args, programs, ca, work_dir)
    finally:
        if not args.work_dir:
            shutil.rmtree(work_dir, ignore_errors=True)

    summary, verdicts = report.summarize(results)
    print_report(summary, verdicts, results, args.rounds, notes)
    if args.json:
        write_json(args.json, args, programs, results, summary, verdicts, desktop, load_before, notes)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (RuntimeError, AssertionError, subprocess.CalledProcessError) as error:
        sys.exit(f"startup bench: {error}")
