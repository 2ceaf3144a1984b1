"""The programs compared, each with a fresh profile (HOME and XDG folders) per run."""

import os
import subprocess

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
CHROMIUM = "/usr/bin/chromium"
REFERENCE = "bare-loader"
NO_SANDBOX = "bare-loader-no-sandbox"

# Chromium's own background traffic (updates, sync, safe browsing lists...) would compete with the
# page load; QUIC is off so it talks to the stand-in over the same TCP+TLS path as WebKit.
CHROMIUM_FLAGS = ["--no-sandbox", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--disable-quic",
                  "--window-size=1280,800"]


class Program:
    def __init__(self, name, description, argv_for):
        self.name = name
        self.description = description
        self._argv_for = argv_for

    def prepare(self, home, url):
        """Everything done before the clock starts; returns the command line."""
        return self._argv_for(home, url)


def profile_env(base_env, run_dir):
    """A cold profile: every per-user folder the engines read or write lies under run_dir."""
    home = os.path.join(run_dir, "home")
    runtime = os.path.join(run_dir, "runtime")
    env = dict(base_env)
    env.update(HOME=home,
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_STATE_HOME=os.path.join(home, ".local", "state"),
               XDG_RUNTIME_DIR=runtime)
    for key in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"):
        os.makedirs(env[key], exist_ok=True)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return env


def _chromium_argv(ca_cert):
    def argv_for(home, url):
        # Chromium verifies TLS against its own NSS database, not the system store.
        nssdb = "sql:" + os.path.join(home, ".pki", "nssdb")
        os.makedirs(os.path.join(home, ".pki", "nssdb"), exist_ok=True)
        subprocess.run(["certutil", "-N", "-d", nssdb, "--empty-password"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["certutil", "-A", "-d", nssdb, "-t", "C,,", "-n", "tallygrove-test-ca",
                        "-i", ca_cert], check=True, stdout=subprocess.DEVNULL)
        profile = os.path.join(home, "chromium-profile")
        return [CHROMIUM, *CHROMIUM_FLAGS, f"--user-data-dir={profile}", f"--app={url}"]
    return argv_for


def all_programs(tallygrove, bare_loader, ca_cert):
    """The compared programs, in their base order; tallygrove is left out when None."""
    programs = []
    if tallygrove:
        programs.append(Program("tallygrove", f"{tallygrove} (address compiled in)",
                                lambda home, url: [tallygrove]))
    programs += [
        Program(REFERENCE, "bare loader, sandbox on (tallygrove's engine configuration)",
                lambda home, url: [bare_loader, url]),
        Program(NO_SANDBOX, "bare loader with --no-sandbox",
                lambda home, url: [bare_loader, "--no-sandbox", url]),
        Program("minibrowser", f"WebKitGTK's MiniBrowser ({MINIBROWSER} URL)",
                lambda home, url: [MINIBROWSER, url]),
        Program("chromium", "Debian's chromium --app=URL " + " ".join(CHROMIUM_FLAGS),
                _chromium_argv(ca_cert)),
    ]
    return programs
