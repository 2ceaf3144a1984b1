"""What the bench needs on a fresh machine: Debian packages, and the bare loader built."""

import os
import subprocess
import sys

RUN_PACKAGES = ["xvfb", "openbox", "dbus", "bubblewrap", "xdg-dbus-proxy", "glib-networking",
                "ca-certificates", "openssl", "chromium", "libnss3-tools"]
BUILD_PACKAGES = ["cmake", "pkg-config", "build-essential", "libgtk-3-dev", "libwebkit2gtk-4.1-dev"]


def _missing(packages):
    missing = []
    for package in packages:
        status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package],
                                capture_output=True, text=True).stdout
        if not status.endswith(" installed"):
            missing.append(package)
    return missing


def ensure_packages(packages):
    missing = _missing(packages)
    if not missing:
        return
    print(f"installing {' '.join(missing)}", file=sys.stderr, flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    install = ["apt-get", "install", "-y", "-q", *missing]
    if subprocess.run(install, env=env, stdout=subprocess.DEVNULL).returncode != 0:
        # A fresh machine may have no package lists yet.
        subprocess.run(["apt-get", "update", "-q"], env=env, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(install, env=env, check=True, stdout=subprocess.DEVNULL)


def binary_mentions(path, text):
    """Whether the binary holds text, e.g. the host and port of its compiled-in address."""
    with open(path, "rb") as f:
        return text.encode() in f.read()


def build(repo, build_dir, app_url, targets):
    """Configures the build folder for the stand-in if it is new, then builds the targets that
    exist; returns the targets that failed to build."""
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", repo, "-B", build_dir, f"-DTALLYGROVE_APP_URL={app_url}"],
                       check=True, stdout=subprocess.DEVNULL)
    failed = []
    for target in targets:
        done = subprocess.run(["cmake", "--build", build_dir, "--target", target],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            print(f"building {target} failed:\n{done.stderr[-2000:]}", file=sys.stderr)
            failed.append(target)
    return failed
