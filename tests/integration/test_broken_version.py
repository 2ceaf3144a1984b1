"""A build whose version text is not a semantic version fails in the configuration builder: exit 101
with the worker's report and the entry's line, before any window exists."""

import re

from harness import xwindows

FATAL = 101


def test_version_that_is_not_semantic_ends_the_builder(launch, build_config, display, profile):
    program = launch(build_config.binary("program_broken_version"))
    assert program.wait_exit() == FATAL, program.diagnostics()
    lines = program.reports()
    assert re.match(r'^building the compiled-in configuration failed: version "0\.1\.00" is not a semantic '
                    r'version: patch version "00" is not a number without leading zeros '
                    r'\(at src/main/main\.cpp:\d+\)$', lines[0]), lines
    assert lines[1:] == ["failed to create the generated configuration"], lines
    assert xwindows.managed_windows(display) == [], "a window was shown"
    # The builder fails before the shell runs, so no per-user folder is made.
    assert not (profile.data_home / "com.quorvex.tallygrove").exists()
