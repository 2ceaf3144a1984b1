"""The WebView2 view under Wine, through Microsoft's loader, against the simulated runtime: the
runtime found through WEBVIEW2_BROWSER_EXECUTABLE_FOLDER and through the registry, a loader missing
beside the program, the environment's options, every setting of the view, the
bootstrap before the first navigation, the controller following its window, and the placement
memory keeping the window that holds the view. Each run ends with the simulation holding no live
object."""

import json
import shutil

import pytest

from harness.waiting import wait_until

from simulated_runtime_session import (APP, CLIENT_STATE_KEY, DEFAULT_SWITCHES, RUNTIME, RUNTIME_VERSION,
                                       SimulatedRuntime, available)
from test_engine_program import close, main_window
from wine_session import PROGRAMS, is_error_dialog, is_main_window, windows_path

pytestmark = pytest.mark.skipif(not available(), reason="this tree was built without the WebView2 SDK")

PROGRAM = "tallygrove.exe"


@pytest.fixture
def runtime(tmp_path):
    return SimulatedRuntime(tmp_path / "simulation")


def start_view(wine, runtime, tmp_path, program=PROGRAM, **env):
    started = wine.start(program, tmp_path / "stderr.txt", env=runtime.env(**env))
    wine.wait_window(is_main_window, "the main window", program=started)
    runtime.wait_call("Navigate", program=started)
    return started


def close_and_check(wine, runtime, program):
    close(wine, program)
    assert runtime.live_objects_at_end() == 0, runtime.calls()[-8:]
    assert runtime.unimplemented() == []


def test_the_runtime_in_the_variable_gives_a_view(wine, runtime, tmp_path):
    program = start_view(wine, runtime, tmp_path)
    [created] = runtime.calls("CreateWebViewEnvironmentWithOptionsInternal")
    # 1: found through WEBVIEW2_BROWSER_EXECUTABLE_FOLDER.
    assert created["runtime_kind"] == 1
    # The window thread asked as a single-threaded COM apartment, as the runtime needs.
    assert created["apartment"] == "single-threaded"
    assert not [window for window in wine.windows() if is_error_dialog(window)]
    close_and_check(wine, runtime, program)


def test_the_runtime_in_the_registry_gives_a_view(wine, runtime, tmp_path):
    installed = tmp_path / "EdgeWebView" / RUNTIME_VERSION
    shutil.copytree(RUNTIME, installed)
    wine.reg_add(CLIENT_STATE_KEY, "EBWebView", windows_path(installed), view32=True)
    try:
        program = start_view(wine, runtime, tmp_path, through_variable=False)
        [created] = runtime.calls("CreateWebViewEnvironmentWithOptionsInternal")
        # 0: found through the ClientState value, as an installed runtime is.
        assert created["runtime_kind"] == 0
        close_and_check(wine, runtime, program)
    finally:
        wine.reg_delete(CLIENT_STATE_KEY, view32=True)


def test_a_missing_loader_ends_with_its_line_and_no_dialog(wine, runtime, tmp_path):
    alone = tmp_path / "alone"
    alone.mkdir()
    shutil.copy(PROGRAMS / PROGRAM, alone / PROGRAM)
    program = wine.start(alone / PROGRAM, tmp_path / "stderr.txt", env=runtime.env())
    assert program.wait_exit() == 101, program.stderr()
    lines = program.stderr().splitlines()
    assert len(lines) == 1, lines
    assert lines[0].startswith("Failed to setup app: the WebView2 loader WebView2Loader.dll cannot be loaded from "
                               "the program's folder; the installation is incomplete: "), lines
    assert wine.windows() == []


def test_the_environment_gets_the_profile_language_switches_and_scheme(wine, runtime, tmp_path):
    program = start_view(wine, runtime, tmp_path)
    [created] = runtime.calls("CreateWebViewEnvironmentWithOptionsInternal")
    local = wine.roaming_folder().parent / "Local"
    assert created["user_data_folder"] == windows_path(local / "com.quorvex.tallygrove").replace(
        windows_path(wine.path / "drive_c"), "C:")
    assert (local / "com.quorvex.tallygrove").is_dir()
    options = created["options"]
    assert options["arguments"] == DEFAULT_SWITCHES
    # Wine's user interface language in this prefix.
    assert options["language"] == "en-US"
    assert options["schemes"] == [
        {"name": "tallygrove-bridge", "secure": True, "authority": True, "origins": ["*"]}]
    close_and_check(wine, runtime, program)


# Every setting the view makes, as the runtime recorded it.
EXPECTED_SETTINGS = {
    "put_IsScriptEnabled": True,
    "put_IsStatusBarEnabled": False,
    "put_IsZoomControlEnabled": False,
    "put_AreDevToolsEnabled": False,
    "put_IsBuiltInErrorPageEnabled": False,
    "put_IsGeneralAutofillEnabled": True,
    "put_IsPinchZoomEnabled": False,
    "put_IsSwipeNavigationEnabled": False,
    "put_IsNonClientRegionSupportEnabled": True,
}


def settings_of(runtime):
    return {entry["call"]: entry["value"] for entry in runtime.calls() if entry["call"].startswith("put_")
            and entry["call"] not in ("put_Bounds", "put_IsVisible")}


def test_every_setting_is_made_and_the_page_asked_for_after_the_bootstrap(wine, runtime, tmp_path):
    program = start_view(wine, runtime, tmp_path)
    # The engine's own user agent, context menus and accelerator keys: none of them is touched.
    assert settings_of(runtime) == EXPECTED_SETTINGS
    calls = [entry["call"] for entry in runtime.calls()]
    assert calls.index("AddScriptToExecuteOnDocumentCreated") < calls.index("Navigate")
    [script] = runtime.calls("AddScriptToExecuteOnDocumentCreated")
    assert "__TALLYGROVE_BRIDGE__" in script["script"] and "chrome.webview" in script["script"]
    [navigation] = runtime.calls("Navigate")
    assert navigation["uri"] == APP
    [focus] = runtime.calls("MoveFocus")
    assert focus["reason"] == 0
    close_and_check(wine, runtime, program)


def test_an_older_runtime_skips_newer_settings_and_says_so_once(wine, runtime, tmp_path):
    program = start_view(wine, runtime, tmp_path, TALLYGROVE_SIMULATION_SETTINGS_LEVEL="3")
    assert settings_of(runtime) == {name: value for name, value in EXPECTED_SETTINGS.items()
                                    if name in ("put_IsScriptEnabled", "put_IsStatusBarEnabled",
                                                "put_IsZoomControlEnabled", "put_AreDevToolsEnabled",
                                                "put_IsBuiltInErrorPageEnabled")}
    reported = [line for line in program.stderr().splitlines() if "too old for a setting" in line]
    assert [name for name in ("general autofill", "pinch zoom", "swipe navigation", "non-client region support")
            if sum(name in line for line in reported) == 1] == [
        "general autofill", "pinch zoom", "swipe navigation", "non-client region support"], reported
    close_and_check(wine, runtime, program)


def wait_client(wine, size, describe):
    return wait_until(lambda: main_window(wine)["client"] == size, 15, interval=0.2,
                      describe=lambda: f"{describe}, now {main_window(wine)}")


def test_the_window_with_the_view_is_saved_at_exit_and_restored_with_its_view(wine, runtime, tmp_path):
    program = start_view(wine, runtime, tmp_path)
    wine.probe("size", main_window(wine)["hwnd"], 1000, 700)
    wait_client(wine, [1000, 700], "the resize")
    runtime.wait_call("put_Bounds", lambda entry: entry["value"] == [0, 0, 1000, 700], program=program)
    close_and_check(wine, runtime, program)
    saved = json.loads(wine.state_file().read_text())["main"]
    assert (saved["width"], saved["height"]) == (1000, 700), saved

    # The next start restores the window, and the view fills what it was given back.
    again = SimulatedRuntime(tmp_path / "simulation-again")
    program = start_view(wine, again, tmp_path)
    wait_client(wine, [1000, 700], "the saved size")
    again.wait_call("put_Bounds", lambda entry: entry["value"] == [0, 0, 1000, 700], program=program)
    close_and_check(wine, again, program)
