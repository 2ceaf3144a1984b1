"""Starting and stopping the helper processes of a test."""

import contextlib
import ctypes
import os
import selectors
import signal
import subprocess
import time


_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with(parent_pid):
    """Runs in the child between fork and exec: the kernel sends it SIGTERM when the thread that
    forked it ends, however that happens (a SIGKILL from CTest's timeout runs no teardown). The
    setting survives exec; a set-user-ID program or a change of user clears it, which the process
    group that stop() ends still covers while the test runs on."""
    if _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0) != 0:
        os._exit(127)
    # The parent may have died before prctl, and then no signal would ever come.
    if os.getppid() != parent_pid:
        os._exit(127)


def spawn(argv, *, env, stdout=None, stderr=None, **kwargs):
    """Starts argv in its own process group so that stop() also ends the helpers it forks
    (WebKit's web and network processes, for instance), and so that it ends with SIGTERM when the
    test process ends without stopping it.

    stdout and stderr may each be a file path (written afresh), subprocess.PIPE, or None to discard.
    """
    parent_pid = os.getpid()
    with contextlib.ExitStack() as files:
        def target(where):
            if where is None:
                return subprocess.DEVNULL
            if isinstance(where, (str, os.PathLike)):
                return files.enter_context(open(where, "wb"))
            return where

        return subprocess.Popen(
            [str(a) for a in argv], env=env, stdin=subprocess.DEVNULL, stdout=target(stdout),
            stderr=target(stderr), start_new_session=True,
            preexec_fn=lambda: _die_with(parent_pid), **kwargs,
        )


def stop(process, timeout=5.0):
    """Ends a process started by spawn(): SIGTERM to its group, then SIGKILL if it lingers."""
    if process.poll() is None:
        _signal_group(process, signal.SIGTERM)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            _signal_group(process, signal.SIGKILL)
            process.wait(timeout)
    # The leader may be gone while children it forked still run in its group.
    _signal_group(process, signal.SIGKILL)


def _signal_group(process, signum):
    try:
        os.killpg(process.pid, signum)
    except (ProcessLookupError, PermissionError):
        pass


def become_subreaper():
    """Makes orphaned descendants come back to this process instead of init, so that it can see and
    reap them, whichever session they joined."""
    if _libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "PR_SET_CHILD_SUBREAPER failed")


def proc_stat(pid):
    """A process's state letter, parent, session and start time (in clock ticks, which tells a
    reused pid apart) from /proc/PID/stat, or None when there is no such process."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as file:
            data = file.read().decode(errors="replace")
    except OSError:
        return None
    # The command name may hold spaces or parentheses; the fields after the last ')' are fixed.
    fields = data[data.rindex(")") + 2:].split()
    return {"state": fields[0], "ppid": int(fields[1]), "sid": int(fields[3]),
            "start": int(fields[19])}


def program_tree(root):
    """The live processes of the program started as `root`, as {pid: proc_stat()}.

    A program is its own process and everything below it. Helpers that fork twice to leave the
    tree (bwrap does, for WebKit's web and network processes) keep the session of a root started
    as a session leader (spawn() starts it so), so the session counts too. A zombie is not counted,
    but the walk goes on below it: a process whose main thread alone has ended shows as one while
    its other threads and its children run on."""
    stats = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            stat = proc_stat(int(name))
            if stat is not None:
                stats[int(name)] = stat
    children = {}
    for pid, stat in stats.items():
        children.setdefault(stat["ppid"], []).append(pid)
    found = set()
    stack = [root] if root in stats else []
    while stack:
        pid = stack.pop()
        if pid not in found:
            found.add(pid)
            stack.extend(children.get(pid, ()))
    found |= {pid for pid, stat in stats.items() if stat["sid"] == root}
    return {pid: stats[pid] for pid in found if stats[pid]["state"] != "Z"}


def base_environment():
    """The few variables a test process inherits from the runner; everything else is set per test,
    so the machine's own session (D-Bus, Wayland, a real DISPLAY) cannot leak in."""
    keep = ("PATH", "LANG", "LC_ALL", "TZ", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS",
            "TSAN_OPTIONS")
    env = {name: os.environ[name] for name in keep if name in os.environ}
    env.setdefault("PATH", "/usr/local/bin:/usr/bin:/bin")
    env.setdefault("LANG", "C.UTF-8")
    return env


def read_line(process, timeout):
    """The first line process writes to its stdout pipe, or None if none comes in time."""
    line = b""
    with selectors.DefaultSelector() as selector:
        selector.register(process.stdout, selectors.EVENT_READ)
        deadline = time.monotonic() + timeout
        while not line.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not selector.select(remaining):
                return None
            chunk = process.stdout.read1(256)
            if not chunk:
                return None
            line += chunk
    return line.decode().strip()
