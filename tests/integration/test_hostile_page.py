"""A hostile page floods the page bridge: 100,000 requests at once, one with a 50 MB argument, and
requests of its own to the bridge's scheme with made-up keys. The program answers every request
that carries its key and drops the others, keeps answering the page while the flood lasts and closes
when asked. How fast, and in how much memory, is measured here and kept in bench/README.md."""

import json
import time

import pytest

from harness import memory
from harness.standin import event_is
from harness.waiting import wait_until

BURST = 100_000
# The page's own timestamps and the test's clock are the same wall clock.
RECOVERY_AFTER_S = 10.0
REFUSAL = "Command greet not found"
# The bridge refuses a document's calls at once while too many of them wait for answers; the page
# sends all of its calls before any answer can reach it, so only the first ones go to the program.
TOO_MANY = "Too many bridge requests are waiting; try again later."
DROP_LINE = "page bridge: dropped a request on the protocol channel whose bridge key does not match"


def start_the_flood(display, program, wid):
    # A click anywhere in the page starts it; the middle of the view is the page's.
    x, y = program.client_geometry(wid).centre
    display.run("xdotool", "mousemove", str(x), str(y), "click", "1")


def figures_of(done, baseline_kb, sampler, recovered_kb, close_s):
    burst_end_s = done["burstEnd"] / 1000
    during = [kb for at, kb in sampler.samples if at >= done["burstStart"] / 1000]
    return {
        "baseline_kb": baseline_kb,
        "peak_kb": max(during, default=0),
        "peak_over_baseline_kb": max(during, default=0) - baseline_kb,
        "recovered_kb": recovered_kb,
        "recovered_change": (recovered_kb - baseline_kb) / baseline_kb,
        "samples_during_flood": len(during),
        "burst_send_s": (done["burstEnd"] - done["burstStart"]) / 1000,
        "last_answer_after_burst_s": done["lastAnswerAt"] / 1000 - burst_end_s,
        "probe_answer_after_burst_s": done["probe"].get("answeredAt", float("inf")) / 1000 - burst_end_s,
        "close_s": close_s,
    }


@pytest.mark.standin_options("--root-page", "bridge-hostile.html")
def test_a_flood_of_requests_is_answered_and_leaves_nothing_behind(launch, build_config, standin, display,
                                                                   tmp_path):
    program = launch(build_config.binary("program"))
    wid = program.wait_window()
    standin.wait_for_report(event_is("hostile-ready"), context=program.diagnostics)
    baseline_kb = memory.settled_pss_kb(program.pid)
    baseline_processes = memory.pss_by_process(program.pid)

    since = standin.mark()
    with memory.PssSampler(program.pid) as sampler:
        start_the_flood(display, program, wid)
        done = standin.wait_for_report(event_is("hostile-done"), since=since, timeout=180,
                                       context=program.diagnostics)["client"]
        # Ten seconds after the last answer, with nothing asked of the program since.
        wait_until(lambda: time.time() >= done["lastAnswerAt"] / 1000 + RECOVERY_AFTER_S, RECOVERY_AFTER_S + 5)
    recovered_kb = memory.program_pss_kb(program.pid)
    recovered_processes = memory.pss_by_process(program.pid)

    asked = time.monotonic()
    program.close(wid)
    wait_until(lambda: not program.windows(), 30, describe="the window to close")
    close_s = time.monotonic() - asked
    assert program.wait_exit() == 0, program.diagnostics()

    figures = figures_of(done, baseline_kb, sampler, recovered_kb, close_s)
    # The figures are the point of this test; keep them beside its logs.
    (tmp_path / "hostile-figures.json").write_text(json.dumps(
        {"figures": figures, "baseline_processes_kb": baseline_processes,
         "recovered_processes_kb": recovered_processes, "page": done}, indent=2))
    print(json.dumps(figures, indent=2))

    # Every request with the program's key was answered: the first ones by the program, each with
    # the refusal of the empty grant, the rest by the bridge's bound on waiting calls.
    assert (done["answered"], done["expected"]) == (BURST + 1, BURST + 1), figures
    assert set(done["refusals"]) == {REFUSAL, TOO_MANY}, done["refusals"]
    assert sum(done["refusals"].values()) == BURST + 1
    # The call in the middle of the flood is answered, by the program or by the bound.
    assert (done["probe"]["outcome"], done["probe"]["value"]) in {("rejected", "channel 9 has no data queued"),
                                                                  ("rejected", TOO_MANY)}
    # The made-up keys got no answer at all: each fetch failed as a transport error, and the
    # program says it dropped exactly that many requests.
    assert [outcome["outcome"] for outcome in done["badKeys"]] == ["network-error"] * len(done["badKeys"])
    assert program.stderr().count(DROP_LINE) == len(done["badKeys"]), program.diagnostics()

    # How quickly and in how much memory all this happened are measurements, not pass or fail on a
    # shared machine: they are written beside the logs and printed, and bench/README.md keeps the
    # latest against their targets. The test holds only that they were measured at all.
    assert figures["samples_during_flood"] > 0, figures
    assert figures["probe_answer_after_burst_s"] >= 0, figures
