"""The stand-in server and its test CA, used through their command-line contracts, and the
server's JSON-lines log, where the page's load report gives the moment of the load event."""

import json
import os
import socket
import ssl
import subprocess
import sys
import time

from .desktop import read_line

PORT = 8443
STANDIN_HOST_PORT = f"localhost:{PORT}"
URL = f"https://{STANDIN_HOST_PORT}/"


class TestCa:
    def __init__(self, repo, ca_dir):
        self.script = os.path.join(repo, "scripts", "test-ca.sh")
        self.dir = ca_dir
        self.ca_cert = os.path.join(ca_dir, "ca.crt")
        self.cert = os.path.join(ca_dir, "localhost.crt")
        self.key = os.path.join(ca_dir, "localhost.key")

    def install(self):
        """Makes (or reuses) the CA and leaf, and puts the CA in the system trust store."""
        subprocess.run(["bash", self.script, self.dir], check=True, stdout=subprocess.DEVNULL)

    def system_trusts_server(self):
        """One TLS handshake against the running server, verified with the system store: WebKit
        verifies the same way, and other test runs may swap the system's test CA meanwhile."""
        context = ssl.create_default_context()
        try:
            with socket.create_connection(("localhost", PORT), timeout=5) as raw:
                with context.wrap_socket(raw, server_hostname="localhost"):
                    return True
        except (ssl.SSLError, OSError):
            return False


class StandinServer:
    def __init__(self, repo, ca, log_path, stderr_path, port_wait):
        self.argv = ["/usr/bin/python3", os.path.join(repo, "tests", "standin", "standin_server.py"),
                     "--port", str(PORT), "--cert", ca.cert, "--key", ca.key, "--log", log_path]
        self.log_path = log_path
        self.stderr_path = stderr_path
        self.port_wait = port_wait
        self.proc = None

    def __enter__(self):
        deadline = time.monotonic() + self.port_wait
        while True:
            _wait_for_port(max(0.0, deadline - time.monotonic()))
            try:
                self._start()
                return self
            except RuntimeError:
                self.__exit__()
                # Another run may have taken the port between our check and the server's bind.
                if _port_free() or time.monotonic() > deadline:
                    raise

    def _start(self):
        with open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(self.argv, stdout=subprocess.PIPE, stderr=err)
        line = read_line(self.proc.stdout, 30, "stand-in server")
        if not line.startswith("ready "):
            raise RuntimeError(f"stand-in server said {line!r} instead of ready")

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return False


def _port_free():
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", PORT))
        except OSError:
            return False
    return True


def _wait_for_port(timeout):
    """Other test runs on this machine use the same port for a while; tallygrove's address is
    compiled in, so the bench has to wait its turn."""
    deadline = time.monotonic() + timeout
    if _port_free():
        return
    print(f"port {PORT} is busy; waiting up to {timeout:.0f} s", file=sys.stderr, flush=True)
    while not _port_free():
        if time.monotonic() > deadline:
            raise RuntimeError(f"port {PORT} stayed busy for {timeout:.0f} s")
        time.sleep(1)


class LoadLog:
    """Reads the server log from a mark onwards, looking for the page's load report."""

    def __init__(self, path):
        self.path = path

    def mark(self):
        return os.path.getsize(self.path) if os.path.exists(self.path) else 0

    def wait_for_load(self, offset, timeout, still_running):
        """Returns (load record, time the page itself was first requested or None)."""
        deadline = time.monotonic() + timeout
        first_request = None
        while time.monotonic() < deadline:
            records, offset = self._read(offset)
            for record in records:
                if first_request is None and record.get("request") == "/":
                    first_request = record["time"]
                client = record.get("client")
                if isinstance(client, dict) and client.get("event") == "load":
                    return record, first_request
            if not still_running():
                raise RuntimeError("the program exited before the page loaded")
            time.sleep(0.01)
        raise TimeoutError(f"no load report within {timeout} s")

    def _read(self, offset):
        """Whole JSON lines after offset, and the offset just past them."""
        if not os.path.exists(self.path):
            return [], offset
        with open(self.path, "rb") as f:
            f.seek(offset)
            data = f.read()
        end = data.rfind(b"\n") + 1
        records = []
        for line in data[:end].splitlines():
            try:
                records.append(json.loads(line))
            except ValueError:
                continue
        return records, offset + end
