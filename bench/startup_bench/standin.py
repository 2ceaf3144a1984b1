"""The stand-in server and its test CA, and the server's JSON-lines log, where the page's load
report gives the moment of the load event."""

import json
import os
import pathlib
import socket
import ssl
import subprocess
import time

from harness.build_config import BuildConfig
from harness.standin import running_standin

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


def running_server(repo, ca, work_dir, port_wait):
    """The GUI tests' stand-in (tests/integration/harness) on PORT with the bench's CA: it waits up
    to port_wait seconds while another run holds the port, which the compiled-in address fixes."""
    config = BuildConfig({"app_url": URL, "standin_dir": os.path.join(repo, "tests", "standin"),
                          "pki_dir": ca.dir, "source_dir": repo}, path=None)
    return running_standin(config, pathlib.Path(work_dir) / "standin", port_wait=port_wait)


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
