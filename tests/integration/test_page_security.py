"""The security settings as the shell applies them, seen from a real page of the stand-in: the base
object prototype is not frozen, and the page's global object has exactly the properties it has in
the bare WebKitGTK loader, plus the extras listed here."""

import pytest

from harness.standin import event_is

# Globals the shell may add to every page: the page bridge, whose one member is invoke.

ALLOWED_EXTRA_GLOBALS = {"__TALLYGROVE_BRIDGE__"}


def globals_seen(launch, binary, standin, *args):
    program = launch(binary, *args)
    since = standin.mark()
    early = standin.wait_for_report(event_is("globals-early", href=standin.url), since=since,
                                    context=program.diagnostics)["client"]
    loaded = standin.wait_for_report(event_is("globals-loaded", href=standin.url), since=since,
                                     context=program.diagnostics)["client"]
    program.stop()
    return early, loaded


@pytest.fixture
def program_and_bare_loader(launch, build_config, standin):
    return (globals_seen(launch, build_config.binary("program"), standin),
            globals_seen(launch, build_config.binary("bare_loader"), standin, standin.url))


@pytest.mark.standin_options("--root-page", "globals.html")
def test_page_globals_are_the_bare_engines(program_and_bare_loader):
    ours, bare = program_and_bare_loader
    for moment in (0, 1):
        names = set(ours[moment]["names"])
        expected = set(bare[moment]["names"]) | ALLOWED_EXTRA_GLOBALS
        assert len(expected) > 100, "the bare loader's list is implausibly short"
        assert sorted(names - expected) == [], "globals the shell added"
        assert sorted(expected - names) == [], "globals the page lacks"


@pytest.mark.standin_options("--root-page", "globals.html")
def test_object_prototype_stays_changeable(program_and_bare_loader):
    ours, bare = program_and_bare_loader
    for report in (*ours, *bare):
        assert report["prototype"] == {"frozen": False, "sealed": False, "changeable": True}
