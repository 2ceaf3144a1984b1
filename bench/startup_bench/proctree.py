"""A program's process tree as seen in /proc: membership, PSS, and ending it.

WebKit starts its helpers through bwrap (which forks twice) and Chromium through its zygote, so
a program is the root process plus everything below it. Helpers that double-fork leave the tree
but keep the root's session (the root is started as a session leader), so the session counts too.
"""

import os
import signal
import time

from harness.processes import proc_stat, program_tree


def members(root):
    """Live processes of the program started as `root`, as {pid: start time} (start guards reuse)."""
    return {pid: stat["start"] for pid, stat in program_tree(root).items()}


def _still_alive(pid, start):
    st = proc_stat(pid)
    return st is not None and st["start"] == start and st["state"] != "Z"


_MEMORY_KEYS = {"Pss": "pss_kb", "Pss_File": "pss_file_kb", "Rss": "rss_kb"}


def _memory_kb(pid):
    """PSS, its file-backed part and RSS from smaps_rollup, or None for a process already gone."""
    values = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in _MEMORY_KEYS:
                    values[_MEMORY_KEYS[key]] = int(rest.split()[0])
    except OSError:
        return None
    return values if "pss_kb" in values else None


def _label(pid):
    """A short name for the breakdown: the executable, plus Chromium's process type."""
    try:
        name = os.path.basename(os.readlink(f"/proc/{pid}/exe"))
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            # Chromium rewrites its command line into one string, so split on spaces as well.
            args = f.read().replace(b"\0", b" ").decode(errors="replace").split()
    except OSError:
        return "?"
    if name == "bwrap" and "--" in args:
        # Name the wrapper after what it wraps, so the report shows whose sandbox it is.
        inner = args[args.index("--") + 1:]
        return f"bwrap({os.path.basename(inner[0])})" if inner else name
    for arg in args:
        if arg.startswith("--type="):
            return name + ":" + arg[len("--type="):]
    return name


def measure(root):
    """Summed memory (kB) of the whole tree, with a per-process breakdown.

    PSS splits each page among all its mappers machine-wide, so any other program mapping the
    same libraries at that moment lowers the file-backed part. The rest (anonymous and shared
    memory, shared only within the program or with the X server) does not move with other
    programs, hence pss_nonfile_kb beside pss_kb."""
    processes = []
    for pid in sorted(members(root)):
        memory = _memory_kb(pid)
        if memory is not None:
            memory["pss_nonfile_kb"] = memory["pss_kb"] - memory.get("pss_file_kb", 0)
            processes.append({"pid": pid, "name": _label(pid), **memory})
    totals = {key: sum(p.get(key, 0) for p in processes)
              for key in ("pss_kb", "pss_file_kb", "pss_nonfile_kb", "rss_kb")}
    return {**totals, "processes": processes}


def end(proc, term_timeout):
    """SIGTERM to the program, then SIGKILL to whatever of its tree is left after the deadline."""
    known = members(proc.pid)
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
    deadline = time.monotonic() + term_timeout
    while True:
        proc.poll()
        known.update(members(proc.pid))
        alive = {pid: start for pid, start in known.items() if _still_alive(pid, start)}
        if (proc.returncode is not None and not alive) or time.monotonic() >= deadline:
            break
        time.sleep(0.05)
    for pid in alive:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    proc.wait()
    _reap(known)
    return sorted(alive)


def _reap(known):
    """Orphans that came back to us as subreaper would otherwise stay zombies."""
    deadline = time.monotonic() + 2
    pending = set(known)
    while pending and time.monotonic() < deadline:
        for pid in list(pending):
            try:
                done, _ = os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                # Not our child: its own parent reaps it.
                pending.discard(pid)
                continue
            if done:
                pending.discard(pid)
        if pending:
            time.sleep(0.02)
