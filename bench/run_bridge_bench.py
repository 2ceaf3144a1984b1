#!/usr/bin/python3
"""Bridge benchmark: sequential refused requests from page script, through tallygrove's page
bridge (message channel, protocol channel) and through a bare view's script-message handler with
reply, the cheapest round trip of the engine. Both load the stand-in's bridge-bench.html over
HTTPS, in alternating rounds of one invocation. See bench/README.md.
"""

import argparse
import json
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "integration"))

from harness.build_config import BuildConfig  # noqa: E402
from harness.processes import become_subreaper  # noqa: E402
from harness.standin import running_standin  # noqa: E402
from startup_bench import prereqs, proctree  # noqa: E402
from startup_bench.desktop import desktop as running_desktop  # noqa: E402
from startup_bench.programs import profile_env  # noqa: E402
from startup_bench.standin import STANDIN_HOST_PORT, URL, LoadLog, TestCa  # noqa: E402

# What the message channel may cost at most, against the floor.
MESSAGE_TARGET = 1.3
FLOOR_CASE = ("bare", "message")
# The startup bench's list without the browsers it compares with.
RUN_PACKAGES = ["xvfb", "openbox", "dbus", "bubblewrap", "xdg-dbus-proxy", "glib-networking",
                "ca-certificates", "openssl"]


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build-dir", default=os.path.join(REPO, "build"))
    p.add_argument("--program", help="tallygrove binary (default: BUILD/src/main/tallygrove)")
    p.add_argument("--bare-view", help="floor binary (default: BUILD/bench/tallygrove-bare-reply-view)")
    p.add_argument("--rounds", type=int, default=3, help="alternating rounds (default 3; medians reported)")
    p.add_argument("--timeout", type=float, default=300.0, help="longest wait for one run's results")
    p.add_argument("--port-wait", type=float, default=300.0, help="wait this long for port 8443")
    p.add_argument("--ca-dir", help="test CA folder (default: BUILD/bench/test-ca, reused)")
    p.add_argument("--json", help="write every run and the summary to this file")
    p.add_argument("--no-build", action="store_true", help="do not configure or build anything")
    return p.parse_args()


def resolve_binaries(args, build_dir):
    program = os.path.abspath(args.program or os.path.join(build_dir, "src", "main", "tallygrove"))
    bare = os.path.abspath(args.bare_view or os.path.join(build_dir, "bench", "tallygrove-bare-reply-view"))
    prereqs.ensure_packages(RUN_PACKAGES + ([] if args.no_build else prereqs.BUILD_PACKAGES))
    if not args.no_build:
        # The program loads its web-process extension from the build tree.
        targets = ["tallygrove-bare-reply-view", "tallygrove", "tallygrove-bridge-extension"]
        failed = prereqs.build(REPO, build_dir, URL, targets)
        if failed:
            raise RuntimeError(f"these targets did not build: {', '.join(failed)}")
    for path in (program, bare):
        if not os.access(path, os.X_OK):
            raise RuntimeError(f"no program at {path}")
    if not prereqs.binary_mentions(program, STANDIN_HOST_PORT):
        raise RuntimeError(f"{program} was not built for {URL} (configure with -DTALLYGROVE_APP_URL={URL})")
    return program, bare


def run_once(argv, run_dir, base_env, log, timeout):
    """Starts one program on the bench page and returns the page's results."""
    shutil.rmtree(run_dir, ignore_errors=True)
    env = profile_env(base_env, run_dir)
    offset = log.mark()
    with open(os.path.join(run_dir, "output.log"), "wb") as out:
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)
    try:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            records, offset = log._read(offset)
            for record in records:
                client = record.get("client")
                if isinstance(client, dict) and client.get("event") == "bridge-bench":
                    return client
            if proc.poll() is not None:
                raise RuntimeError(f"{argv[0]} exited {proc.returncode} before reporting")
            time.sleep(0.1)
        raise RuntimeError(f"{argv[0]} reported nothing within {timeout:g} s")
    finally:
        proctree.end(proc, 5.0)


def measure(args, program, bare, ca, work_dir):
    runs = []
    ca.install()
    config = BuildConfig({"app_url": URL, "standin_dir": os.path.join(REPO, "tests", "standin"),
                          "pki_dir": ca.dir, "source_dir": REPO}, path=None)
    # tallygrove opens its compiled-in address, so both programs run the page with its defaults
    # (10,000 timed calls per case after 200 untimed ones).
    with running_desktop(work_dir) as desktop, \
            running_standin(config, pathlib.Path(work_dir) / "standin", options=("--root-page", "bridge-bench.html"),
                            port_wait=args.port_wait) as server:
        base_env = dict(os.environ, **desktop.env)
        log = LoadLog(server.log_path)
        programs = [("tallygrove", [program]), ("bare", [bare, URL])]
        for round_no in range(1, args.rounds + 1):
            order = programs if round_no % 2 else list(reversed(programs))
            for name, argv in order:
                run_dir = os.path.join(work_dir, "runs", f"{round_no:02d}-{name}")
                client = run_once(argv, run_dir, base_env, log, args.timeout)
                if client.get("engine") != name:
                    raise RuntimeError(f"{name} ran the page as {client.get('engine')!r}: its bridge is missing")
                runs.append({"round": round_no, "program": name, "results": client["results"]})
                line = ", ".join(f"{case} {r['per_call_ms']:.4f} ms" for case, r in client["results"].items())
                print(f"round {round_no} {name}: {line}", file=sys.stderr, flush=True)
    return runs


def summarize(runs):
    per_case = {}
    for run in runs:
        for case, result in run["results"].items():
            if result["refused"] != result["calls"]:
                raise RuntimeError(f"{run['program']} {case}: {result['refused']} of {result['calls']} refused")
            per_case.setdefault((run["program"], case), []).append(result["per_call_ms"])
    medians = {key: statistics.median(values) for key, values in per_case.items()}
    floor = medians[FLOOR_CASE]
    return {f"{program} {case}": {"median_ms": value, "ratio_to_floor": value / floor,
                                  "all_ms": per_case[(program, case)]}
            for (program, case), value in sorted(medians.items())}


def main():
    args = parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    build_dir = os.path.abspath(args.build_dir)
    program, bare = resolve_binaries(args, build_dir)
    ca = TestCa(REPO, os.path.abspath(args.ca_dir or os.path.join(build_dir, "bench", "test-ca")))
    work_dir = tempfile.mkdtemp(prefix="bridge-bench-")
    become_subreaper()
    try:
        runs = measure(args, program, bare, ca, work_dir)
    finally:
        shutil.rmtree(work_dir, ignore_errors=True)
    summary = summarize(runs)
    print()
    print(f"{'case':36} {'per call (median)':>18} {'x floor':>8}")
    for name, row in summary.items():
        print(f"{name:36} {row['median_ms']:15.4f} ms {row['ratio_to_floor']:8.2f}")
    message = summary["tallygrove message"]["ratio_to_floor"]
    verdict = "met" if message <= MESSAGE_TARGET else "MISSED"
    print(f"\nmessage channel: {message:.2f}x the floor (target at most {MESSAGE_TARGET}x): {verdict}")
    for case in ("protocol-binary", "protocol-large"):
        print(f"protocol channel ({case}): {summary['tallygrove ' + case]['ratio_to_floor']:.2f}x the floor")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"rounds": args.rounds, "runs": runs, "summary": summary}, f, indent=2)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (RuntimeError, AssertionError, subprocess.CalledProcessError) as error:
        sys.exit(f"bridge bench: {error}")
