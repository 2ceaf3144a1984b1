"""The engine's profile folder in the cases the first-run tests leave out: a deleted folder is made
again, a file standing at its path is handed over untouched, and a user data folder that cannot be
had leaves the engine its own default without a word."""

import os
import shutil
import stat

import pytest

from harness.standin import event_is

IDENTIFIER = "com.quorvex.tallygrove"


def run_until_loaded(launch, build_config, standin, **launch_options):
    since = standin.mark()
    program = launch(build_config.binary("program"), **launch_options)
    wid = program.wait_window()
    standin.wait_for_report(event_is("load", href=standin.url), since=since, context=program.diagnostics)
    return program, wid


def close_and_expect_zero(program, wid):
    program.close(wid)
    assert program.wait_exit() == 0, program.diagnostics()


def test_deleted_folder_is_made_again_with_its_parents(launch, build_config, standin, make_profile, tmp_path):
    profile = make_profile("user")
    deep = tmp_path / "gone" / "deeper" / "data"
    env = {"XDG_DATA_HOME": str(deep)}
    program, wid = run_until_loaded(launch, build_config, standin, env=env, profile=profile)
    close_and_expect_zero(program, wid)
    assert (deep / IDENTIFIER).is_dir()

    # Everything up to and including two of its parents goes between runs.
    shutil.rmtree(tmp_path / "gone")
    program, wid = run_until_loaded(launch, build_config, standin, env=env, profile=profile)
    folder = deep / IDENTIFIER
    assert folder.is_dir()
    close_and_expect_zero(program, wid)
    # The engine keeps its profile inside: the cookie store the shell names, and the engine's own.
    assert (folder / "cookies.sqlite").is_file(), sorted(os.listdir(folder))
    assert len(os.listdir(folder)) >= 2, sorted(os.listdir(folder))


def test_file_at_the_profile_path_ends_start_up_cleanly(launch, build_config, standin, profile, display):
    """The engine's sandbox cannot start a web process on a file, and the engine would abort the
    program; the shell refuses the view instead: exit 101 with the start-up report, no window left,
    and the file untouched with nothing created beside it."""
    blocker = profile.data_home / IDENTIFIER
    content = b"a file where the profile folder would be\n"
    blocker.write_bytes(content)
    before = sorted(os.listdir(profile.data_home))
    program = launch(build_config.binary("program"))
    assert program.wait_exit() == 101, program.diagnostics()
    assert program.reports() == [
        f"Failed to setup app: the profile folder {blocker} is not a folder, and the engine's sandbox "
        "cannot use it"], program.diagnostics()
    assert blocker.is_file() and blocker.read_bytes() == content
    assert sorted(os.listdir(profile.data_home)) == before, "something was created beside the file"


def test_no_usable_data_folder_leaves_the_engine_its_default(launch, build_config, standin, profile, tmp_path):
    # GLib falls back to the password database's home when HOME and XDG_DATA_HOME are unset; a
    # relative XDG_DATA_HOME is what the program rejects as "no folder". The engine's own default
    # follows the same relative folder from the working directory, so it is made to lead here.
    data = tmp_path / "relative-data"
    relative = os.path.relpath(data, os.getcwd())
    assert not relative.startswith("/")
    program, wid = run_until_loaded(launch, build_config, standin, env={"XDG_DATA_HOME": relative})
    close_and_expect_zero(program, wid)
    # Nothing is reported. Libraries may still log (a missing accessibility or session bus, say),
    # which is not the program's report.
    assert program.reports() == [], program.diagnostics()
    # The window placement memory keeps its file in the configuration folder's own identifier
    # folder; that one holds nothing of the engine's.
    placement_folder = profile.config_home / IDENTIFIER
    assert sorted(os.listdir(placement_folder)) == [".window-state.json"]
    for root in (profile.root, tmp_path, build_config.source_dir):
        found = [str(p) for p in root.rglob(IDENTIFIER) if p != placement_folder]
        assert found == [], f"{IDENTIFIER} appeared: {found}"
    # The engine kept its profile where it does by default: named after the program, not the identifier.
    assert (data / "tallygrove").is_dir(), sorted(map(str, tmp_path.rglob("*")))


def mode_of(path):
    return stat.S_IMODE(os.stat(path).st_mode)


@pytest.fixture
def umask_022():
    """The umask of most desktops, under which a folder made with mkdir's default is world-readable."""
    previous = os.umask(0o022)
    yield
    os.umask(previous)


def test_profile_folder_and_the_parents_it_makes_are_private(launch, build_config, standin, make_profile,
                                                             tmp_path, umask_022):
    profile = make_profile("user")
    os.chmod(tmp_path, 0o755)
    data = tmp_path / "new-parent" / "data"
    program, wid = run_until_loaded(launch, build_config, standin, env={"XDG_DATA_HOME": str(data)},
                                    profile=profile)
    close_and_expect_zero(program, wid)
    folder = data / IDENTIFIER
    modes = {str(path): oct(mode_of(path)) for path in (tmp_path / "new-parent", data, folder)}
    assert set(modes.values()) == {"0o700"}, modes
    # The folder the program found keeps its mode.
    assert mode_of(tmp_path) == 0o755
    # The cookie database inside is out of other users' reach through its folder.
    assert (folder / "cookies.sqlite").is_file()
    # Control: under the same umask, a folder made without care is readable by everyone.
    (tmp_path / "careless").mkdir()
    assert mode_of(tmp_path / "careless") == 0o755


def test_an_existing_profile_folder_keeps_its_mode(launch, build_config, standin, profile, umask_022):
    folder = profile.data_home / IDENTIFIER
    folder.mkdir()
    os.chmod(folder, 0o750)
    program, wid = run_until_loaded(launch, build_config, standin)
    close_and_expect_zero(program, wid)
    assert mode_of(folder) == 0o750
    assert (folder / "cookies.sqlite").is_file(), "the engine did not use the existing folder"
