"""Running the stand-in application server and reading its JSON-lines log."""

import contextlib
import json
import subprocess

from . import processes
from .waiting import wait_until

START_TIMEOUT = 15.0
REPORT_TIMEOUT = 30.0


def event_is(name, **fields):
    """A predicate for wait_for_report: the page reported event `name` with these field values."""
    def matches(entry):
        client = entry["client"]
        return client.get("event") == name and all(client.get(k) == v for k, v in fields.items())
    matches.__doc__ = f"event {name!r}" + (f" with {fields}" if fields else "")
    return matches


def path_is(path):
    """A predicate for wait_for_request: a GET of exactly this path (with its query, if any)."""
    def matches(entry):
        return entry["request"] == path
    matches.__doc__ = f"GET {path}"
    return matches


class Standin:
    def __init__(self, process, url, log_path, stderr_path):
        self.process = process
        self.url = url
        self.log_path = log_path
        self.stderr_path = stderr_path

    def entries(self):
        """Every complete log line so far, parsed. A line still being written is left out."""
        try:
            text = self.log_path.read_text()
        except FileNotFoundError:
            return []
        lines = text.split("\n")[:-1]
        return [json.loads(line) for line in lines if line]

    def mark(self):
        """A position in the log; pass it as since= to look only at what came after it."""
        return len(self.entries())

    def reports(self, since=0):
        """The pages' reports (entries with "client", "cookie_header", "user_agent")."""
        return [e for e in self.entries()[since:] if "client" in e]

    def requests(self, since=0):
        """The GET requests (entries with "request", "cookie_header")."""
        return [e for e in self.entries()[since:] if "request" in e]

    def wait_for_report(self, predicate, timeout=REPORT_TIMEOUT, since=0, context=None):
        """Returns the first report after `since` that satisfies predicate(entry).

        context is an optional function returning more text for the failure message, such as the
        program's diagnostics().
        """
        return self._wait(self.reports, predicate, timeout, since, context)

    def wait_for_request(self, predicate, timeout=REPORT_TIMEOUT, since=0, context=None):
        return self._wait(self.requests, predicate, timeout, since, context)

    def _wait(self, source, predicate, timeout, since, context):
        def first_match():
            return next((e for e in source(since) if predicate(e)), None)

        def describe():
            wanted = predicate.__doc__ or "a matching log entry"
            # The page's heartbeat would bury everything else.
            entries = self.entries()[since:]
            shown = [e for e in entries if e.get("client", {}).get("event") != "alive"]
            tail = "\n".join(json.dumps(e) for e in shown[-15:]) or "(nothing)"
            tail += f"\n({len(entries) - len(shown)} alive reports left out)"
            extra = f"\n{context()}" if context else ""
            return f"{wanted} in {self.log_path}; last entries:\n{tail}{extra}"

        return wait_until(first_match, timeout, interval=0.1, describe=describe)


# The port is fixed by the compiled-in address, and another suite (the startup benchmark, a
# colleague's run) may hold it for a while; waiting for it beats failing on a busy machine.
PORT_WAIT_TIMEOUT = 120.0
# standin_server.py ends with this code, after one line on stderr, when its port is taken.
PORT_TAKEN_EXIT = 75


class _Starter:
    """Starts the server until it binds; remembers what it said when the port was taken."""

    def __init__(self, argv, stderr_path, port):
        self.argv = argv
        self.stderr_path = stderr_path
        self.port = port
        self.refusal = None

    def __call__(self):
        """The process once it has said ready, or None if the port is taken."""
        process = processes.spawn(self.argv, env=processes.base_environment(),
                                  stdout=subprocess.PIPE, stderr=self.stderr_path)
        ready = processes.read_line(process, START_TIMEOUT)
        if ready == f"ready https://localhost:{self.port}/":
            return process
        processes.stop(process)
        process.stdout.close()
        stderr = self.stderr_path.read_text()
        if process.returncode == PORT_TAKEN_EXIT:
            self.refusal = stderr.strip()
            return None
        raise AssertionError(f"stand-in did not start (it said {ready!r}); stderr:\n{stderr}")

    def describe(self):
        return f"port {self.port} to be free for the stand-in; it said: {self.refusal}"


@contextlib.contextmanager
def running_standin(config, workdir, port=None, options=(), port_wait=PORT_WAIT_TIMEOUT,
                    certificate="localhost", wrap=()):
    """Yields a Standin serving on the port of the compiled-in address, with the test PKI's leaf.

    options are extra command-line switches of standin_server.py, such as "--accept-drops".
    certificate names the test PKI's leaf it serves ("localhost", or "wrong-localhost" for one
    issued to another name). While another process holds the port it waits up to port_wait
    seconds for it. wrap is a command that runs the server (nsenter into a network namespace, say).
    """
    port = port or config.app_port
    workdir.mkdir(parents=True, exist_ok=True)
    log_path = workdir / "standin.jsonl"
    stderr_path = workdir / "standin.stderr.txt"
    argv = [*wrap, "/usr/bin/python3", config.standin_dir / "standin_server.py", "--port", port,
            "--cert", config.pki_dir / f"{certificate}.crt", "--key", config.pki_dir / f"{certificate}.key",
            "--log", log_path, *options]
    starter = _Starter(argv, stderr_path, port)
    process = wait_until(starter, port_wait, interval=0.5, describe=starter.describe)
    try:
        yield Standin(process, f"https://localhost:{port}/", log_path, stderr_path)
    finally:
        processes.stop(process)
        process.stdout.close()
