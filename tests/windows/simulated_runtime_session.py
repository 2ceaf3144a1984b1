"""The simulated WebView2 Runtime as the tests use it: where Microsoft's loader finds it, its log of
every call our view made, and the control file through which a test plays the page."""

import json
import os
import pathlib

from harness.waiting import wait_until
from wine_session import windows_path

RUNTIME = pathlib.Path(os.environ.get("TALLYGROVE_SIMULATED_RUNTIME", ""))
# Where an installed runtime's updater records its folder: the loader reads the value EBWebView here,
# in the 32-bit view of the registry, and takes the folder's last part for the runtime's version.
CLIENT_STATE_KEY = r"HKCU\SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
# The simulated runtime's version, as its DLL's version resource says.
RUNTIME_VERSION = "144.0.3719.77"
APP = "https://localhost:8443/"
DEFAULT_SWITCHES = ("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
                    "--autoplay-policy=no-user-gesture-required")


def available():
    return (RUNTIME / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll").is_file()


class SimulatedRuntime:
    def __init__(self, folder):
        folder.mkdir(parents=True, exist_ok=True)
        self.log_path = folder / "simulation-log.jsonl"
        self.control_path = folder / "simulation-control.jsonl"
        self.control_path.write_text("")
        self.next_id = 0

    def env(self, through_variable=True, **extra):
        env = {"TALLYGROVE_SIMULATION_LOG": windows_path(self.log_path),
               "TALLYGROVE_SIMULATION_CONTROL": windows_path(self.control_path)}
        # TALLYGROVE_SIMULATION_TRACE=1 in the test's environment logs every Release too.
        if "TALLYGROVE_SIMULATION_TRACE" in os.environ:
            env["TALLYGROVE_SIMULATION_TRACE"] = os.environ["TALLYGROVE_SIMULATION_TRACE"]
        if through_variable:
            env["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = windows_path(RUNTIME)
        return env | extra

    def calls(self, name=None):
        if not self.log_path.exists():
            return []
        entries = [json.loads(line) for line in self.log_path.read_text().splitlines() if line.strip()]
        return [entry for entry in entries if name is None or entry["call"] == name]

    def wait_call(self, name, predicate=lambda entry: True, count=1, timeout=30, program=None):
        def found():
            if program is not None and program.process.poll() is not None:
                raise AssertionError(f"the program ended with {program.process.returncode} before {name}: "
                                     f"{program.stderr()}")
            matching = [entry for entry in self.calls(name) if predicate(entry)]
            return matching if len(matching) >= count else None
        return wait_until(found, timeout, interval=0.1, describe=lambda: f"{count} call(s) {name}, log: {self.calls()}")

    def send(self, **command):
        with self.control_path.open("a") as control:
            control.write(json.dumps(command) + "\n")

    def new_id(self):
        self.next_id += 1
        return self.next_id

    def live_objects_at_end(self):
        released = self.calls("released")
        return released[-1]["live"] if released else None

    def unimplemented(self):
        return [entry["method"] for entry in self.calls("unimplemented")]
