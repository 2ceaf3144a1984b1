"""Launching a program under test with its own HOME and XDG folders, and observing it."""

import hashlib
import os
import signal
import subprocess
from dataclasses import dataclass
from pathlib import Path

from . import processes, xwindows
from .reports import program_reports
from .waiting import wait_until

WINDOW_TIMEOUT = 30.0
EXIT_TIMEOUT = 20.0
STDERR_TAIL = 4000


@dataclass(frozen=True)
class Profile:
    """A user's folders. Two launches with the same Profile see each other's saved state."""

    root: Path

    @property
    def home(self):
        return self.root / "home"

    @property
    def data_home(self):
        return self.root / "data"

    @property
    def config_home(self):
        return self.root / "config"

    @property
    def cache_home(self):
        return self.root / "cache"

    @property
    def runtime_dir(self):
        # The engine's sandbox puts sockets in here, and a socket path holds at most 107 bytes; a
        # folder under a deep test folder would leave no room. Short, and stable for this profile.
        digest = hashlib.sha256(str(self.root).encode()).hexdigest()[:16]
        return Path("/tmp") / f"tg-run-{digest}"

    def create(self):
        for folder in (self.home, self.data_home, self.config_home, self.cache_home):
            folder.mkdir(parents=True, exist_ok=True)
        self.runtime_dir.mkdir(mode=0o700, parents=True, exist_ok=True)
        os.chmod(self.runtime_dir, 0o700)  # mkdir's mode is filtered by the umask.
        return self

    @property
    def env(self):
        return {
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_CACHE_HOME": str(self.cache_home),
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
        }


def _tail(text):
    return "..." + text[-STDERR_TAIL:] if len(text) > STDERR_TAIL else text


class Program:
    """One run of a binary on a display. Logs go to logdir/stdout.txt and logdir/stderr.txt."""

    def __init__(self, binary, args, *, display, profile, env, logdir, cwd=None):
        self.display = display
        self.logdir = Path(logdir)
        self.logdir.mkdir(parents=True, exist_ok=True)
        self.stdout_path = self.logdir / "stdout.txt"
        self.stderr_path = self.logdir / "stderr.txt"
        self.argv = [str(binary), *map(str, args)]
        merged = processes.base_environment() | display.env | profile.env | (env or {})
        # A value of None in env removes that variable, e.g. to start without a DISPLAY.
        full_env = {name: value for name, value in merged.items() if value is not None}
        self.process = processes.spawn(self.argv, env=full_env, stdout=self.stdout_path,
                                       stderr=self.stderr_path, cwd=cwd)

    @property
    def pid(self):
        return self.process.pid

    def stdout(self):
        return self.stdout_path.read_text(errors="replace")

    def stderr(self):
        """Everything on standard error, the libraries' log lines included: for diagnostics."""
        return self.stderr_path.read_text(errors="replace")

    def reports(self):
        """The program's own report lines on standard error (harness/reports.py)."""
        return program_reports(self.stderr())

    def diagnostics(self):
        """What a failure message should show about this run."""
        state = "running" if self.process.poll() is None else f"exited {self.process.returncode}"
        text = f"{self.argv[0]} ({state}); stderr:\n{_tail(self.stderr()) or '(empty)'}"
        stdout = self.stdout()
        return text + (f"\nstdout:\n{_tail(stdout)}" if stdout else "")

    def is_running(self):
        return self.process.poll() is None

    def wait_output(self, text, timeout=WINDOW_TIMEOUT):
        """Waits until stdout contains text."""
        wait_until(lambda: text in self.stdout(), timeout,
                   describe=lambda: f"{text!r} on stdout of {self.diagnostics()}")

    def wait_window(self, timeout=WINDOW_TIMEOUT):
        """Waits for the program's first visible managed top-level window and returns its id."""
        def found():
            if not self.is_running():
                raise AssertionError(f"program ended before showing a window: {self.diagnostics()}")
            return xwindows.windows_of_pid(self.display, self.pid)

        return wait_until(found, timeout,
                          describe=lambda: f"a window of {self.diagnostics()}")[0]

    def windows(self):
        return xwindows.windows_of_pid(self.display, self.pid)

    def title(self, wid):
        return xwindows.window_title(self.display, wid)

    def wait_title(self, wid, expected, timeout=WINDOW_TIMEOUT):
        wait_until(lambda: self.title(wid) == expected, timeout,
                   describe=lambda: f"title {expected!r} (now {self.title(wid)!r}) of "
                                    f"{self.diagnostics()}")

    def client_geometry(self, wid):
        return xwindows.client_geometry(self.display, wid)

    def client_size(self, wid):
        geometry = self.client_geometry(wid)
        return geometry.width, geometry.height

    def close(self, wid):
        xwindows.close_window(self.display, wid)

    def send_signal(self, signum=signal.SIGTERM):
        self.process.send_signal(signum)

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        """Waits for the program to end and returns its exit status (-N for signal N)."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(
                f"program still running after {timeout:g} s: {self.diagnostics()}") from None

    def stop(self):
        processes.stop(self.process)
