#!/usr/bin/python3
"""Hostile-page benchmark: what a page that means harm can make the program hold, against the
targets, each printed as a ratio (figure / target; at most 1.0 meets it) in one run:

  large-peak      one 50 MB argument, refused by the empty grant: the peak PSS of all the
                  program's processes over their idle baseline, per byte of payload (target 4).
  large-recovery  the same, ten seconds after the answer: PSS over the baseline, as a share of the
                  baseline (target 10 %).
  keyless-body    a 200 MB request body without the key: how far the program's own process
                  grows at its peak (target 64 MB).
  huge-name       two names of 10^8 characters, one on each channel: the same (target 64 MB).

The 50 MB argument's figures are also given per process (the program, its web process, its
network process), and a bare WebKitGTK view that receives the same payload (tallygrove-bare-
reply-view, the bridge bench's floor) is measured in the same run, as the part the engine keeps
whatever the program does. Run with the build tree's integration config; see bench/README.md.
"""

import argparse
import json
import pathlib
import sys
import tempfile
import time

sys.dont_write_bytecode = True

REPO = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "integration"))

from harness import memory, xwindows  # noqa: E402
from harness.build_config import BuildConfig  # noqa: E402
from harness.display import running_display  # noqa: E402
from harness.program import Profile, Program  # noqa: E402
from harness.standin import event_is, running_standin  # noqa: E402
from harness.waiting import wait_until  # noqa: E402

LARGE_BYTES = 50 * 1000 * 1000
KEYLESS_BYTES = 200 * 1000 * 1000
RECOVERY_AFTER_S = 10.0
TARGETS = {
    "large-peak": 4.0,            # times the payload
    "large-recovery": 0.10,       # share of the baseline
    "keyless-body": 64 * 1024,    # kB
    "huge-name": 64 * 1024,       # kB
}


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build-dir", default=str(REPO / "build"))
    p.add_argument("--rounds", type=int, default=1, help="runs of each case (default 1; medians reported)")
    p.add_argument("--json", help="write every figure to this file")
    return p.parse_args()


def kind_of(process_name):
    if "WebProcess" in process_name:
        return "web"
    if "NetworkProcess" in process_name:
        return "network"
    return "program"


def pss_by_kind(root):
    totals = {"program": 0, "web": 0, "network": 0}
    for name, kb in memory.pss_by_process(root).items():
        totals[kind_of(name.split(" ", 1)[1])] += kb
    return totals


def pss_by_kind_and_all(root):
    sample = pss_by_kind(root)
    sample["all"] = sum(sample.values())
    return sample


def peaks_of(sampler):
    return {kind: max((sample[kind] for _, sample in sampler.samples), default=0)
            for kind in ("program", "web", "network", "all")}


def click(display, program, wid):
    x, y = program.client_geometry(wid).centre
    display.run("xdotool", "mousemove", str(x), str(y), "click", "1")


def launch(config, display, work, name, binary, args=()):
    profile = Profile(work / f"{name}-profile").create()
    return Program(binary, args, display=display, profile=profile, env=None, logdir=work / f"{name}-run")


def large_argument(config, work, binary, name, args=()):
    """Baseline, peak and recovered PSS of each kind of process for one 50 MB argument."""
    with running_display(work / f"{name}-x") as display, \
            running_standin(config, work / f"{name}-standin", options=("--root-page", "bridge-large-argument.html")) \
            as standin:
        program = launch(config, display, work, name, binary, args)
        try:
            wid = wait_until(lambda: xwindows.windows_of_pid(display, program.pid), 60)[0]
            standin.wait_for_report(event_is("large-ready"), timeout=60, context=program.diagnostics)
            memory.settled_pss_kb(program.pid)
            baseline = pss_by_kind_and_all(program.pid)
            since = standin.mark()
            with memory.PssSampler(program.pid, measure=pss_by_kind_and_all) as sampler:
                click(display, program, wid)
                done = standin.wait_for_report(event_is("large-done"), since=since, timeout=120,
                                               context=program.diagnostics)["client"]
                wait_until(lambda: time.time() >= done["answeredAt"] / 1000 + RECOVERY_AFTER_S, RECOVERY_AFTER_S + 5)
            recovered = pss_by_kind_and_all(program.pid)
        finally:
            program.stop()
    return {"baseline_kb": baseline, "peak_kb": peaks_of(sampler), "recovered_kb": recovered,
            "answer": [done["outcome"], done["value"]]}


def peak_growth(config, work, binary, name, page, ready, finished):
    """How far the program's own process grows at its peak while the page does its worst."""
    with running_display(work / f"{name}-x") as display, \
            running_standin(config, work / f"{name}-standin",
                            options=("--root-page", page, "--extra-port", "8444")) as standin:
        program = launch(config, display, work, name, binary)
        try:
            wid = wait_until(lambda: xwindows.windows_of_pid(display, program.pid), 60)[0]
            standin.wait_for_report(event_is(ready), timeout=60, context=program.diagnostics)
            memory.settled_pss_kb(program.pid)
            peak = memory.PeakGrowth(program.pid)
            since = standin.mark()
            click(display, program, wid)
            standin.wait_for_report(event_is(*finished[:1], **finished[1]), since=since, timeout=180,
                                    context=program.diagnostics)
            return peak.growth_kb()
        finally:
            program.stop()


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def main():
    args = parse_args()
    config = BuildConfig(json.loads((pathlib.Path(args.build_dir) / "tests/integration/build_config.json")
                                    .read_text()), args.build_dir)
    program = config.binary("program")
    bare = pathlib.Path(args.build_dir) / "bench" / "tallygrove-bare-reply-view"
    runs = {"large": [], "bare-large": [], "keyless-body": [], "huge-name": []}
    with tempfile.TemporaryDirectory(prefix="hostile-bench-") as folder:
        work = pathlib.Path(folder)
        for round_index in range(args.rounds):
            runs["large"].append(large_argument(config, work, program, f"large-{round_index}"))
            if bare.exists():
                runs["bare-large"].append(large_argument(config, work, bare, f"bare-{round_index}",
                                                         (config.app_url,)))
            runs["keyless-body"].append(peak_growth(
                config, work, program, f"keyless-{round_index}", "bridge-no-key.html", "no-key-ready",
                ("no-key-done", {"where": "hosted"})))
            runs["huge-name"].append(peak_growth(
                config, work, program, f"name-{round_index}", "bridge-names.html", "names-done",
                ("huge-names-done", {})))

    large = runs["large"]
    peak_over = median([r["peak_kb"]["all"] - r["baseline_kb"]["all"] for r in large])
    recovered_over = median([(r["recovered_kb"]["all"] - r["baseline_kb"]["all"]) / r["baseline_kb"]["all"]
                             for r in large])
    figures = {
        "large-peak": peak_over * 1024 / LARGE_BYTES,
        "large-recovery": recovered_over,
        "keyless-body": median(runs["keyless-body"]),
        "huge-name": median(runs["huge-name"]),
    }
    print("case            figure          target      ratio")
    units = {"large-peak": "x payload", "large-recovery": "of baseline", "keyless-body": "kB", "huge-name": "kB"}
    for case, figure in figures.items():
        target = TARGETS[case]
        shown = f"{figure:.2%}" if case == "large-recovery" else f"{figure:.2f}" if case == "large-peak" else f"{figure}"
        shown_target = f"{target:.0%}" if case == "large-recovery" else f"{target:g}"
        print(f"{case:15} {shown:>10} {units[case]:<11} {shown_target:>8} {figure / target:8.2f}")
    print("\n50 MB argument, per process (kB): baseline / peak / ten seconds after")
    for label, run_list in (("tallygrove", large), ("bare view", runs["bare-large"])):
        for kind in ("program", "web", "network", "all"):
            if not run_list:
                continue
            trio = [median([r[key][kind] for r in run_list]) for key in ("baseline_kb", "peak_kb", "recovered_kb")]
            print(f"  {label:10} {kind:8} {trio[0]:>9} {trio[1]:>9} {trio[2]:>9}   peak +{trio[1] - trio[0]}"
                  f"  after +{trio[2] - trio[0]}")
    if args.json:
        pathlib.Path(args.json).write_text(json.dumps({"figures": figures, "targets": TARGETS, "runs": runs},
                                                      indent=2))
    return 0 if all(figures[case] <= TARGETS[case] for case in figures) else 1


if __name__ == "__main__":
    sys.exit(main())
