"""A network namespace of a test's own, for the Windows program's failure pages: its loopback is the
test's alone, so the stand-in's port is free whatever else runs on the machine, and an address that
the test adds there is a real change of the machine's addresses, which Wine's server hears from the
kernel and reports to the program as Windows reports it (SIO_ADDRESS_LIST_CHANGE completes).

Making one needs root (unshare --net); the test files that use it end with SKIPPED when it cannot
be made."""

import os
import subprocess

from harness import processes
from harness.waiting import wait_until


def namespace_of(path):
    try:
        return os.readlink(path)
    except OSError:
        return None


class NetworkNamespace:
    def __init__(self):
        # A process that only holds the namespace; everything else enters it with nsenter.
        self.holder = processes.spawn(["unshare", "--net", "--", "sleep", "infinity"],
                                      env=processes.base_environment())
        self.path = f"/proc/{self.holder.pid}/ns/net"
        mine = namespace_of("/proc/self/ns/net")
        wait_until(lambda: self.holder.poll() is not None or namespace_of(self.path) not in (None, mine), 10,
                   describe="the namespace's holder to enter it")
        if self.holder.poll() is not None:
            raise OSError("unshare --net did not make a network namespace")
        self.run("ip", "link", "set", "lo", "up")
        self.changes = 0

    @property
    def wrap(self):
        """The command that runs another inside the namespace."""
        return ("nsenter", f"--net={self.path}", "--")

    def run(self, *argv):
        subprocess.run([*self.wrap, *map(str, argv)], check=True, timeout=10, capture_output=True)

    def change_addresses(self):
        """Gives the loopback one more address: the machine's addresses changed, as when a network
        comes back."""
        self.changes += 1
        self.run("ip", "address", "add", f"192.0.2.{self.changes}/32", "dev", "lo")

    def close(self):
        processes.stop(self.holder)


def available():
    """Whether this machine lets the test make a network namespace (root, and no policy against it)."""
    try:
        return subprocess.run(["unshare", "--net", "--", "true"], capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False
