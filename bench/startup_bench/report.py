"""Medians, per-round ratios and the printed table; the same numbers go to the JSON file."""

import statistics

from .programs import NO_SANDBOX, REFERENCE

TARGET_PROGRAM = "tallygrove"
TARGETS = {"time": 1.05, "pss": 1.05}


def _median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def _ratios(runs, base_runs, key):
    """One ratio per round in which both programs loaded: the rounds share the machine's state."""
    base_by_round = {r["round"]: r for r in base_runs if r["ok"]}
    ratios = []
    for run in runs:
        base = base_by_round.get(run["round"])
        if run["ok"] and base and base[key]:
            ratios.append(run[key] / base[key])
    return ratios


def summarize(results):
    """results: {program: [run, ...]} with run = {round, ok, time_to_load_s, pss_kb, ...}."""
    summary = {}
    for name, runs in results.items():
        ok = [r for r in runs if r["ok"]]
        entry = {
            "runs": len(runs),
            "ok": len(ok),
            "time_to_load_s": {"median": _median(r["time_to_load_s"] for r in ok),
                               "min": min((r["time_to_load_s"] for r in ok), default=None),
                               "max": max((r["time_to_load_s"] for r in ok), default=None)},
            "program_cpu_s": {"median": _median(r.get("program_cpu_s") for r in ok)},
            "pss_nonfile_kb": {"median": _median(r.get("pss_nonfile_kb") for r in ok)},
            "time_to_first_request_s": {"median": _median(r.get("time_to_first_request_s") for r in ok)},
            "pss_kb": {"median": _median(r["pss_kb"] for r in ok),
                       "min": min((r["pss_kb"] for r in ok), default=None),
                       "max": max((r["pss_kb"] for r in ok), default=None)},
        }
        for base, label in ((REFERENCE, "vs_reference"), (NO_SANDBOX, "vs_no_sandbox")):
            if base in results:
                time_ratios = _ratios(runs, results[base], "time_to_load_s")
                pss_ratios = _ratios(runs, results[base], "pss_kb")
                cpu_ratios = _ratios(runs, results[base], "program_cpu_s")
                nonfile_ratios = _ratios(runs, results[base], "pss_nonfile_kb")
                entry[label] = {"time": _median(time_ratios), "pss": _median(pss_ratios),
                                "cpu": _median(cpu_ratios), "pss_nonfile": _median(nonfile_ratios),
                                "rounds": len(time_ratios),
                                "time_ratios": time_ratios, "pss_ratios": pss_ratios}
        summary[name] = entry
    target = summary.get(TARGET_PROGRAM, {}).get("vs_reference")
    verdicts = {}
    if target:
        for key, limit in TARGETS.items():
            value = target[key]
            spread = target[key + "_ratios"]
            verdicts[key] = {"ratio": value, "limit": limit,
                             "min": min(spread, default=None), "max": max(spread, default=None),
                             "verdict": None if value is None else ("PASS" if value <= limit else "MISS")}
    return summary, verdicts


def _num(value, fmt):
    return "n/a" if value is None else format(value, fmt)


def _times(value):
    return "n/a" if value is None else f"{value:.3f}x"


def table(summary, rounds):
    lines = [
        f"Startup to load event, cold profile, {rounds} interleaved rounds "
        f"(medians; ratios are medians of per-round ratios)",
        "",
        "| program | loaded | time to load (s) [min-max] | PSS (MiB) | time / ref | PSS / ref "
        "| time / no-sandbox | PSS / no-sandbox |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for name, e in summary.items():
        t, p = e["time_to_load_s"], e["pss_kb"]
        ref, nos = e.get("vs_reference", {}), e.get("vs_no_sandbox", {})
        pss_mib = None if p["median"] is None else p["median"] / 1024
        lines.append(
            f"| {name} | {e['ok']}/{e['runs']} "
            f"| {_num(t['median'], '.3f')} [{_num(t['min'], '.3f')}-{_num(t['max'], '.3f')}] "
            f"| {_num(pss_mib, '.1f')} | {_num(ref.get('time'), '.3f')} | {_num(ref.get('pss'), '.3f')} "
            f"| {_num(nos.get('time'), '.3f')} | {_num(nos.get('pss'), '.3f')} |")
    lines += [
        "",
        "ref = bare loader with the sandbox on (tallygrove's engine configuration); "
        "no-sandbox = the same loader with --no-sandbox.",
        "",
        "| program | to page request (s) | CPU to load (s) | CPU / ref | non-file PSS (MiB) "
        "| non-file PSS / ref |",
        "|---|---|---|---|---|---|",
    ]
    for name, e in summary.items():
        ref = e.get("vs_reference", {})
        nonfile = e["pss_nonfile_kb"]["median"]
        lines.append(
            f"| {name} | {_num(e['time_to_first_request_s']['median'], '.3f')} "
            f"| {_num(e['program_cpu_s']['median'], '.2f')} | {_num(ref.get('cpu'), '.3f')} "
            f"| {_num(None if nonfile is None else nonfile / 1024, '.1f')} "
            f"| {_num(ref.get('pss_nonfile'), '.3f')} |")
    lines += [
        "",
        "to page request = start to the server's receipt of GET / (engine startup, before the page);",
        "CPU = CPU time of the program's processes from start to the load report;",
        "non-file PSS = PSS less its file-backed part, which other programs mapping the same "
        "libraries lower.",
    ]
    return "\n".join(lines)


def noise(results):
    """How much CPU other processes took during the measured runs, as a share of the machine."""
    shares = [r["foreign_share"] for runs in results.values() for r in runs if "foreign_share" in r]
    waits = [r["idle_wait_s"] for runs in results.values() for r in runs]
    return {"median_share": _median(shares), "max_share": max(shares, default=None),
            "runs_over_10_percent": sum(1 for s in shares if s > 0.10),
            "runs": len(shares), "idle_wait_total_s": sum(waits)}


def noise_line(results):
    n = noise(results)
    pct = lambda v: "n/a" if v is None else f"{100 * v:.0f}%"  # noqa: E731
    return (f"Other processes' CPU during runs (share of all cores): median {pct(n['median_share'])}, "
            f"max {pct(n['max_share'])}, {n['runs_over_10_percent']}/{n['runs']} runs over 10%; "
            f"waited {n['idle_wait_total_s']:.0f} s in total for a quiet machine.")


def verdict_line(verdicts):
    return f"Targets for {TARGET_PROGRAM} against the reference: " + ", ".join(
        f"{key} {_times(v['ratio'])} (<= {v['limit']:.2f}x) {v['verdict'] or 'n/a'} "
        f"[per-round {_num(v['min'], '.2f')}-{_num(v['max'], '.2f')}]"
        for key, v in verdicts.items())


def readme_lines(summary, verdicts, rounds):
    """The lines meant for pasting into the README."""
    e = summary.get(TARGET_PROGRAM)
    if not e:
        return [f"- {TARGET_PROGRAM} was not measured in this run."]
    ref, nos = e.get("vs_reference", {}), e.get("vs_no_sandbox", {})
    out = []
    for key, what in (("time", "time to load"), ("pss", "PSS after load")):
        v = verdicts.get(key, {})
        out.append(f"- {TARGET_PROGRAM} / bare loader (sandbox on), {what}: "
                   f"{_times(ref.get(key))} (target <= {TARGETS[key]:.2f}x: "
                   f"{v.get('verdict') or 'n/a'}; median of {ref.get('rounds', 0)} per-round ratios, "
                   f"{rounds} rounds)")
    out.append(f"- {TARGET_PROGRAM} / bare loader (no sandbox): time {_times(nos.get('time'))}, "
               f"PSS {_times(nos.get('pss'))} (median of {nos.get('rounds', 0)} per-round ratios)")
    return out
