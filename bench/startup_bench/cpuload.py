"""How busy the rest of the machine is: the bench shares two cores with builds and test runs, and
a run that overlaps a compile says more about the compile than about the program."""

import os
import time

TICK = os.sysconf("SC_CLK_TCK")


def _machine_busy_s():
    with open("/proc/stat") as f:
        values = [int(v) for v in f.readline().split()[1:9]]
    idle = values[3] + values[4]  # idle + iowait
    return (sum(values) - idle) / TICK


def _process_cpu_s(pid, with_children):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            data = f.read().decode(errors="replace")
    except OSError:
        return 0.0
    fields = data[data.rindex(")") + 2:].split()
    used = int(fields[11]) + int(fields[12])  # utime + stime
    if with_children:
        used += int(fields[13]) + int(fields[14])  # reaped children
    return used / TICK


def busy_share(interval=0.3):
    """Fraction of all cores busy over a short sample (0 = idle machine)."""
    before = _machine_busy_s()
    time.sleep(interval)
    return (_machine_busy_s() - before) / (interval * os.cpu_count())


def wait_until_quiet(threshold, max_wait):
    """Waits while the machine is busier than threshold, up to max_wait seconds.
    Returns (seconds waited, last busy share)."""
    waited = 0.0
    share = busy_share()
    while share > threshold and waited < max_wait:
        time.sleep(0.7)
        waited += 1.0
        share = busy_share()
    return waited, share


class ForeignCpu:
    """CPU time used during a run by everything except the program and our own helpers (the
    bench, the stand-in server, the desktop and what they started)."""

    def __init__(self, own_pids):
        self.own_pids = own_pids  # callable: the helpers may start processes mid-run
        self.start_wall = time.monotonic()
        self.start_busy = _machine_busy_s()
        self.start_own = self._own()

    def _own(self):
        return {pid: _process_cpu_s(pid, with_children=False) for pid in self.own_pids()}

    def finish(self, program_pids):
        """program_pids: the program's tree, all started within the run, so all its CPU counts."""
        elapsed = time.monotonic() - self.start_wall
        busy = _machine_busy_s() - self.start_busy
        own = sum(cpu - self.start_own.get(pid, 0.0) for pid, cpu in self._own().items())
        program = sum(_process_cpu_s(pid, with_children=True) for pid in program_pids)
        foreign = max(0.0, busy - own - program)
        return {"foreign_cpu_s": foreign, "program_cpu_s": program,
                "foreign_share": foreign / (elapsed * os.cpu_count()) if elapsed > 0 else 0.0}
