"""How much memory a program holds: the proportional set size (PSS) of all its processes, which
processes.program_tree() finds."""

import os
import statistics
import threading
import time

from .processes import program_tree


def program_processes(root):
    """The live process ids of the program started as `root`."""
    return set(program_tree(root))


def pss_kb(pid):
    """The process's PSS in kB from smaps_rollup, or 0 for a process that is already gone."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as file:
            for line in file:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def program_pss_kb(root):
    """The summed PSS in kB of every process of the program started as `root`."""
    return sum(pss_kb(pid) for pid in program_processes(root))


def pss_by_process(root):
    """{"PID executable": kB} for every process of the program, for reports."""
    found = {}
    for pid in sorted(program_processes(root)):
        try:
            name = os.path.basename(os.readlink(f"/proc/{pid}/exe"))
        except OSError:
            name = "?"
        found[f"{pid} {name}"] = pss_kb(pid)
    return found


def settled_pss_kb(root, *, window=2.0, interval=0.25, tolerance=0.02, timeout=60.0):
    """The median PSS over the first `window` seconds in which it moved by less than `tolerance`
    of itself: the program at rest. Fails when it never comes to rest within `timeout`."""
    samples = []
    deadline = time.monotonic() + timeout
    per_window = max(2, int(window / interval))
    while time.monotonic() < deadline:
        samples.append(program_pss_kb(root))
        recent = samples[-per_window:]
        if len(recent) == per_window and max(recent) - min(recent) <= tolerance * min(recent):
            return statistics.median(recent)
        time.sleep(interval)
    raise AssertionError(f"the program's memory never settled within {timeout:g} s; last samples (kB): "
                         f"{samples[-per_window:]}")


class PssSampler:
    """Samples a program's PSS in a thread until stopped; keeps every (time, kB) pair. `measure`
    may take the place of the summed PSS, e.g. to keep it per process."""

    def __init__(self, root, interval=0.05, measure=program_pss_kb):
        self.root = root
        self.interval = interval
        self.measure = measure
        self.samples = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, name="pss-sampler", daemon=True)

    def _run(self):
        while not self._stop.is_set():
            self.samples.append((time.time(), self.measure(self.root)))
            self._stop.wait(self.interval)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()

    def peak_kb(self):
        return max((kb for _, kb in self.samples), default=0)


def _status_kb(pid, field):
    with open(f"/proc/{pid}/status") as file:
        for line in file:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError(f"/proc/{pid}/status has no {field}")


class PeakGrowth:
    """How far one process's peak resident size rises above where it stood when this started: the
    kernel's high-water mark is set back to the present size first (clear_refs 5), so the figure
    holds whatever came and went in between, however briefly."""

    def __init__(self, pid):
        self.pid = pid
        with open(f"/proc/{pid}/clear_refs", "w") as file:
            file.write("5")
        self.start_kb = _status_kb(pid, "VmRSS")

    def growth_kb(self):
        return _status_kb(self.pid, "VmHWM") - self.start_kb
