"""The WebKit web processes of a program under test, found through /proc."""

from pathlib import Path

from harness.waiting import wait_until


def parent_of(pid):
    try:
        stat_line = Path(f"/proc/{pid}/stat").read_text()
    except (FileNotFoundError, ProcessLookupError):
        return None
    # The command name may hold spaces and parentheses; the fields after its last ")" do not.
    return int(stat_line.rsplit(")", 1)[1].split()[1])


def descends_from(pid, ancestor):
    while pid and pid > 1:
        if pid == ancestor:
            return True
        pid = parent_of(pid)
    return False


def web_processes(program):
    """Host ids of the program's live web processes (inside the engine's sandbox, under bwrap)."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            command = (entry / "cmdline").read_bytes().split(b"\0")[0]
            state = (entry / "stat").read_text().rsplit(")", 1)[1].split()[0]
        except (FileNotFoundError, ProcessLookupError):
            continue
        if command.endswith(b"WebKitWebProcess") and state != "Z" and descends_from(int(entry.name), program.pid):
            found.append(int(entry.name))
    return found


def the_web_process(program):
    return wait_until(lambda: web_processes(program), 15,
                      describe=lambda: f"a web process of {program.diagnostics()}")[0]
