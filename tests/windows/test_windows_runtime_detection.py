"""Finding the WebView2 Runtime by its registry value "pv", machine-wide or per user. A runtime
that is found makes the program end with 101 and the line that says this build has no view, with
no dialog; an empty value and "0.0.0.0" count as no runtime, and the dialog comes."""

import pytest

from wine_session import MACHINE_RUNTIME_KEY, USER_RUNTIME_KEY, is_error_dialog, press_keys_in


@pytest.fixture
def runtime_value(wine):
    """Writes "pv" under the keys given and takes them away again afterwards."""
    written = []

    def write(key, version):
        wine.reg_add(key, "pv", version)
        written.append(key)

    yield write
    for key in written:
        wine.reg_delete(key)


@pytest.mark.parametrize("key", [MACHINE_RUNTIME_KEY, USER_RUNTIME_KEY], ids=["machine", "user"])
def test_an_installed_runtime_ends_with_the_no_view_line_and_no_dialog(wine, runtime_value, tmp_path, key):
    runtime_value(key, "120.0.2210.91")
    program = wine.start("tallygrove.exe", tmp_path / "stderr.txt")
    # A dialog would wait for the user: the program ends by itself only when there is none.
    assert program.wait_exit() == 101, program.stderr()
    assert program.stderr() == (
        "Failed to setup app: this build has no WebView2 view (it was built without the WebView2 SDK), "
        "so it cannot show the application with the WebView2 Runtime 120.0.2210.91 that is installed\n")
    assert wine.windows() == []


@pytest.mark.parametrize("version", ["0.0.0.0", ""], ids=["zeros", "empty"])
def test_a_value_left_by_an_uninstall_counts_as_no_runtime(wine, runtime_value, tmp_path, version):
    runtime_value(USER_RUNTIME_KEY, version)
    runtime_value(MACHINE_RUNTIME_KEY, version)
    program = wine.start("tallygrove.exe", tmp_path / "stderr.txt")
    wine.wait_window(is_error_dialog, "the Error dialog", program=program)
    press_keys_in(wine.display, "Error", "Escape")
    assert program.wait_exit() == 101, program.stderr()
    assert program.stderr() == "Failed to setup app: the WebView2 Runtime is not installed for this user\n"
