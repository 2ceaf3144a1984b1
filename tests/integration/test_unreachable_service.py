"""When the service cannot be reached, the view shows our page, which says why in the user's
language, and the application comes back by itself once the service is there again; a certificate
that does not hold shows the same page with the problem named and never lets the page load.

The tests read our page as a person would copy it: select all, copy, and read the clipboard."""

import subprocess

import pytest

from harness.port_holder import closed_port
from harness.standin import event_is, running_standin
from harness.waiting import wait_until

# The longest wait between two automatic attempts; the program's retry schedule stops growing here.
RETRY_CAP_SECONDS = 30
# What the program writes to standard error once its waits have grown to the cap.
AT_THE_CAP = f"trying again in {RETRY_CAP_SECONDS * 1000} ms"
# Room for the engine to load the page once it tries, on a busy machine.
LOAD_SLACK_SECONDS = 20
# Five failures (after 1, 2, 4, 8 and 16 s) bring the waits to the cap.
TIME_TO_REACH_THE_CAP = 1 + 2 + 4 + 8 + 16 + LOAD_SLACK_SECONDS
PAGE_TIMEOUT = 30
# How long a click on "Try again" is given to end in a refusal before the test clicks again.
RECLICK_SECONDS = 10.0

C_UTF8 = {"LANGUAGE": None, "LC_ALL": None, "LC_MESSAGES": None, "LANG": "C.UTF-8"}


def clipboard_text(program, build_config):
    result = subprocess.run([str(build_config.binary("clipboard_text"))],
                            env=program.display.env | {"PATH": "/usr/bin:/bin"},
                            capture_output=True, timeout=10)
    return result.stdout.decode(errors="replace") if result.returncode == 0 else ""


def wait_for_page_text(program, build_config, wanted, timeout=PAGE_TIMEOUT):
    """Selects all of the page, copies it, and returns the copied text once it holds `wanted`."""
    seen = {"text": ""}

    def copied():
        program.display.run("xdotool", "key", "ctrl+a", "ctrl+c")
        seen["text"] = clipboard_text(program, build_config)
        return seen["text"] if wanted in seen["text"] else None

    return wait_until(copied, timeout, interval=0.5,
                      describe=lambda: f"{wanted!r} on the page (copied: {seen['text']!r}); "
                                       f"{program.diagnostics()}")


def test_service_down_at_start_shows_why_and_the_application_comes_back_by_itself(
        launch, build_config, tmp_path):
    with closed_port(build_config.app_port) as port:
        program = launch(build_config.binary("program"), env=C_UTF8)
        wid = program.wait_window()
        text = wait_for_page_text(program, build_config, "Tallygrove cannot reach its service")
        assert "refused the connection" in text
        assert "tries again by itself" in text
        assert "Try again" in text
        # Leave it down until the waits between attempts have grown to the cap, so that the
        # application's return below shows the longest wait, not the first one.
        wait_until(lambda: AT_THE_CAP in program.stderr(), TIME_TO_REACH_THE_CAP,
                   describe=lambda: f"{AT_THE_CAP!r} on stderr of {program.diagnostics()}")
        # The waits grew: never two attempts in the same second.
        assert program.stderr().count("trying again in 1000 ms") == 1, program.diagnostics()
        port.release()
        with running_standin(build_config, tmp_path / "standin") as standin:
            # No click, no key: the program finds the service by itself.
            standin.wait_for_report(event_is("load", href=standin.url),
                                    timeout=RETRY_CAP_SECONDS + LOAD_SLACK_SECONDS,
                                    context=program.diagnostics)
            assert program.windows() == [wid]
            assert program.is_running()


def test_a_certificate_for_another_name_shows_the_problem_and_the_page_never_loads(
        launch, build_config, tmp_path):
    with running_standin(build_config, tmp_path / "standin", certificate="wrong-localhost") as standin:
        program = launch(build_config.binary("program"), env=C_UTF8)
        wid = program.wait_window()
        text = wait_for_page_text(program, build_config, "Tallygrove cannot verify its service")
        assert "issued for another name" in text
        assert "no way past this page" in text
        assert program.stderr().count("is not accepted") == 1, program.diagnostics()

        # "Try again" checks the certificate anew and comes back to the same page. A click that
        # lands while the page is still settling may go unheeded; a person would click again, but
        # not before the attempt has had time to fail: a click starts a new load, which cancels
        # the one still shaking hands, and on a busy machine a handshake can take seconds.
        centre = program.client_geometry(wid).centre

        def refused_again():
            if program.stderr().count("is not accepted") >= 2:
                return True
            program.display.run("xdotool", "mousemove", centre[0], centre[1], "click", "1")
            return False

        wait_until(refused_again, 2 * PAGE_TIMEOUT, interval=RECLICK_SECONDS,
                   describe=lambda: f"a second refusal after Try again; {program.diagnostics()}")
        wait_for_page_text(program, build_config, "Tallygrove cannot verify its service")
        # Not one request got past the handshake: the hosted page never loaded.
        assert standin.requests() == [] and standin.reports() == []


@pytest.mark.parametrize("language, heading, reason, button", [
    ("fr", "Tallygrove ne peut pas joindre son service", "a refusé la connexion", "Réessayer"),
    ("de", "Tallygrove kann seinen Dienst nicht erreichen", "hat die Verbindung abgelehnt", "Erneut versuchen"),
])
def test_the_unreachable_page_reads_in_the_users_language(launch, build_config, language, heading, reason,
                                                          button):
    with closed_port(build_config.app_port):
        program = launch(build_config.binary("program"), env=C_UTF8 | {"LANGUAGE": language})
        program.wait_window()
        text = wait_for_page_text(program, build_config, heading)
        assert reason in text
        assert button in text
        assert "cannot reach" not in text
