"""Runs a command and tells which of the processes it started outlived it.

    python3 -m harness.reaper --linger SECONDS --output FILE -- COMMAND...

It is a child subreaper, so every process below the command that loses its parent comes back to it
rather than to init, however often it forked or whichever session it joined: the processes left
behind are exactly its children once the command has ended. It prints two JSON lines on stdout:
{"pid": N} once COMMAND runs, and {"status": S, "left": [{"pid": P, "cmdline": "..."}, ...]} once
COMMAND has ended and its descendants have ended too, or SECONDS have passed; those still left then
are killed. COMMAND's own output goes to FILE.
"""

import argparse
import json
import os
import signal
import subprocess

from . import processes
from .waiting import WaitTimeout, wait_until

def children():
    """{pid: command line} of this process's live children; zombies are reaped on the way."""
    while True:
        try:
            pid, _status = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if pid == 0:
            break
    me = os.getpid()
    found = {}
    for name in os.listdir("/proc"):
        stat = processes.proc_stat(name) if name.isdigit() else None
        if stat is None or stat["ppid"] != me or stat["state"] == "Z":
            continue
        try:
            with open(f"/proc/{name}/cmdline", "rb") as file:
                found[int(name)] = file.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--linger", type=float, required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command

    processes.become_subreaper()
    # A shell starts a background job with SIGINT ignored, and an ignored signal stays ignored
    # across exec; a handler of ours does not, so COMMAND gets the default a terminal would give.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    process = processes.spawn(command, env=dict(os.environ), stdout=args.output,
                             stderr=subprocess.STDOUT)
    print(json.dumps({"pid": process.pid}), flush=True)
    status = process.wait()
    try:
        wait_until(lambda: not children(), args.linger, interval=0.1)
    except WaitTimeout:
        pass
    left = children()
    print(json.dumps({"status": status,
                      "left": [{"pid": pid, "cmdline": cmd} for pid, cmd in sorted(left.items())]}),
          flush=True)
    for pid in left:
        os.kill(pid, signal.SIGKILL)
    wait_until(lambda: not children(), 10.0, interval=0.1)


if __name__ == "__main__":
    main()
