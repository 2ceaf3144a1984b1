"""A recorder in place of the user's default browser and mail and telephone programs.

install() registers this file, run as a program, as the handler of the given URL schemes in a
profile's own XDG folders: a desktop entry in XDG_DATA_HOME/applications and the user's defaults in
XDG_CONFIG_HOME/mimeapps.list, which is where GIO looks first. The program under test then opens
an address the way it would on a user's desktop, and the recorder writes it as one line to a file
and ends.
"""

import pathlib
import sys

DESKTOP_ID = "tallygrove-test-recorder.desktop"
SCHEMES = ("http", "https", "mailto", "tel")


class Recorder:
    def __init__(self, record_path):
        self.record_path = record_path

    def addresses(self):
        try:
            return self.record_path.read_text().splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, address, timeout=20.0, context=None):
        from .waiting import wait_until  # Here, so that the recorder itself runs as a plain script.
        wait_until(lambda: address in self.addresses(), timeout,
                   describe=lambda: f"{address!r} at the default browser; it got {self.addresses()}"
                                    + (f"\n{context()}" if context else ""))


def install(profile, record_path, schemes=SCHEMES, mime_types=()):
    """Makes the recorder the profile's handler of each scheme and each file type; returns a
    Recorder."""
    applications = profile.data_home / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    mime_types = [f"x-scheme-handler/{scheme}" for scheme in schemes] + list(mime_types)
    (applications / DESKTOP_ID).write_text(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Tallygrove test recorder\n"
        f"Exec=/usr/bin/python3 {pathlib.Path(__file__).resolve()} {record_path} %u\n"
        "NoDisplay=true\n"
        f"MimeType={';'.join(mime_types)};\n")
    defaults = "".join(f"{mime_type}={DESKTOP_ID}\n" for mime_type in mime_types)
    profile.config_home.mkdir(parents=True, exist_ok=True)
    (profile.config_home / "mimeapps.list").write_text(f"[Default Applications]\n{defaults}")
    return Recorder(record_path)


def record(record_path, addresses):
    with open(record_path, "a", encoding="utf-8") as file:
        for address in addresses:
            file.write(address + "\n")


if __name__ == "__main__":
    record(sys.argv[1], sys.argv[2:])
