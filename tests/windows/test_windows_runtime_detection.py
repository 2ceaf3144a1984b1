"""The runtime check as each kind of tree builds it. Without the WebView2 SDK the program looks for
the runtime's registry value "pv", machine-wide or per user: a runtime found there makes the program
end with 101 and the line that says this build has no view, with no dialog; an empty value and
"0.0.0.0" count as no runtime, and the dialog comes. With the SDK, Microsoft's loader decides, and it
does not read "pv": the value alone is no runtime, and the dialog comes."""

import pytest

from simulated_runtime_session import available as built_with_the_view
from wine_session import MACHINE_RUNTIME_KEY, USER_RUNTIME_KEY, is_error_dialog, press_keys_in

without_the_view = pytest.mark.skipif(built_with_the_view(), reason="this tree has the WebView2 view")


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


@without_the_view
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


@without_the_view
@pytest.mark.parametrize("version", ["0.0.0.0", ""], ids=["zeros", "empty"])
def test_a_value_left_by_an_uninstall_counts_as_no_runtime(wine, runtime_value, tmp_path, version):
    runtime_value(USER_RUNTIME_KEY, version)
    runtime_value(MACHINE_RUNTIME_KEY, version)
    program = wine.start("tallygrove.exe", tmp_path / "stderr.txt")
    wine.wait_window(is_error_dialog, "the Error dialog", program=program)
    press_keys_in(wine.display, "Error", "Escape")
    assert program.wait_exit() == 101, program.stderr()
    assert program.stderr() == "Failed to setup app: the WebView2 Runtime is not installed for this user\n"


@pytest.mark.skipif(not built_with_the_view(), reason="this tree was built without the WebView2 SDK")
@pytest.mark.parametrize("key", [MACHINE_RUNTIME_KEY, USER_RUNTIME_KEY], ids=["machine", "user"])
def test_a_pv_value_alone_is_no_runtime_for_the_loader(wine, runtime_value, tmp_path, key):
    runtime_value(key, "120.0.2210.91")
    program = wine.start("tallygrove.exe", tmp_path / "stderr.txt")
    wine.wait_window(is_error_dialog, "the Error dialog", program=program)
    press_keys_in(wine.display, "Error", "Return")
    assert program.wait_exit() == 101, program.stderr()
    assert program.stderr() == "Failed to setup app: the WebView2 Runtime is not installed for this user\n"
