"""The build's description of what to test, written by CMake into build_config.json."""

import json
import os
import pathlib
import urllib.parse

ENV_VAR = "TALLYGROVE_BUILD_CONFIG"


class BuildConfig:
    def __init__(self, values, path):
        self._values = values
        self.path = path
        self.app_url = values["app_url"]
        self.standin_dir = pathlib.Path(values["standin_dir"])
        self.pki_dir = pathlib.Path(values["pki_dir"])
        self.source_dir = pathlib.Path(values["source_dir"])

    @property
    def app_port(self):
        return urllib.parse.urlsplit(self.app_url).port or 443

    def binary(self, key):
        """Path of a built program ("program", "shell_probe", "drag_source", ...).

        Raises AssertionError when the build has no such target, so a test that needs it fails
        with the reason instead of an obscure launch error.
        """
        value = self._values.get(key)
        if not value:
            raise AssertionError(f"{self.path} has no {key!r}: that target is not in this build")
        path = pathlib.Path(value)
        if not path.is_file():
            raise AssertionError(f"{key} is not built yet: {path} does not exist")
        return path


def load_build_config():
    path = os.environ.get(ENV_VAR)
    if not path:
        raise RuntimeError(
            f"set {ENV_VAR} to the build's tests/integration/build_config.json "
            "(ctest sets it; see tests/integration/README.md)"
        )
    with open(path, encoding="utf-8") as file:
        return BuildConfig(json.load(file), pathlib.Path(path))
