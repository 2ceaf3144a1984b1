"""When the service cannot be reached, the view shows our page, which says why in the user's
language, and the application comes back by itself once the service is there again; a certificate
that does not hold shows the same page with the problem named and never lets the page load.

The tests read our page as a person would copy it: select all, copy, and read the clipboard."""

import re
import subprocess

import pytest

from harness.port_holder import closed_port
from harness.reports import find_report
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


def background_tries(program):
    """The reports of the tries made on the timer, which leave our page in place."""
    return [line for line in program.reports()
            if re.search(r"still cannot be reached: .*; trying again in \d+ ms \(at ", line)]


def wait_for_report(program, pattern, timeout=PAGE_TIMEOUT):
    return wait_until(lambda: find_report(program.reports(), pattern), timeout,
                      describe=lambda: f"a report matching {pattern!r}; {program.diagnostics()}")


def test_background_tries_keep_the_page_and_the_focus_on_try_again(launch, build_config):
    with closed_port(build_config.app_port):
        program = launch(build_config.binary("program"), env=C_UTF8)
        program.wait_window()
        wait_for_page_text(program, build_config, "Tallygrove cannot reach its service")
        # Copying selected the whole page; a click on an empty corner clears that, and the
        # keyboard's first stop on the page is "Try again".
        corner = program.client_geometry(program.wait_window())
        program.display.run("xdotool", "mousemove", corner.x + 5, corner.y + 5, "click", "1")
        program.display.run("xdotool", "key", "Tab")
        # Three tries in the background, after 1, 2 and 4 s.
        wait_until(lambda: len(background_tries(program)) >= 3, 3 * PAGE_TIMEOUT,
                   describe=lambda: f"three tries in the background; {program.diagnostics()}")
        # Our page was shown once, and the tries changed it in place: the key still reaches the
        # button, which answers with a try at once.
        program.display.run("xdotool", "key", "Return")
        wait_for_report(program, r"still cannot be reached after a try at the user's word: ")
        assert len([line for line in program.reports()
                    if re.search(r"cannot be reached: .*\(.*\); trying again", line)
                    and "still" not in line]) == 1, program.diagnostics()


def test_the_page_counts_down_and_f5_and_ctrl_r_try_at_once(launch, build_config, tmp_path):
    with closed_port(build_config.app_port) as port:
        program = launch(build_config.binary("program"), env=C_UTF8)
        program.wait_window()
        wait_for_page_text(program, build_config, "Tallygrove cannot reach its service")
        # Once the wait is 8 s, the countdown is seen to move.
        wait_for_report(program, r"still cannot be reached: .*; trying again in 8000 ms \(at ", 2 * PAGE_TIMEOUT)
        seen = set()

        def two_counts():
            text = wait_for_page_text(program, build_config, "Trying again in ")
            seen.update(int(n) for n in re.findall(r"Trying again in (\d+) s", text))
            return len(seen) >= 2

        wait_until(two_counts, PAGE_TIMEOUT, interval=0.5,
                   describe=lambda: f"two different counts on the page, saw {seen}; {program.diagnostics()}")
        assert all(1 <= n <= 8 for n in seen), seen
        # F5, then Ctrl+R: each tries at once, whatever the timer says.
        for key, tries in (("F5", 1), ("ctrl+r", 2)):
            program.display.run("xdotool", "key", key)
            wait_until(lambda: len([line for line in program.reports()
                                    if "after a try at the user's word" in line]) >= tries, PAGE_TIMEOUT,
                       describe=lambda: f"a try after {key}; {program.diagnostics()}")
        # With the service back, F5 brings the application at once: the next try on the timer
        # is at least 16 s away by now.
        port.release()
        with running_standin(build_config, tmp_path / "standin") as standin:
            since = standin.mark()
            program.display.run("xdotool", "key", "F5")
            standin.wait_for_report(event_is("load", href=standin.url), since=since, timeout=15,
                                    context=program.diagnostics)


def test_a_page_of_another_site_that_fails_names_that_site(launch, build_config, tmp_path):
    # The navigation page's scripted step leads to the other site, on the next port, which
    # refuses connections.
    with closed_port(build_config.app_port + 1), \
            running_standin(build_config, tmp_path / "standin",
                            options=("--root-page", "navigation.html")) as standin:
        program = launch(build_config.binary("program"), env=C_UTF8)
        standin.wait_for_report(event_is("load", href=standin.url), context=program.diagnostics)
        wid = program.wait_window()
        geometry = program.client_geometry(wid)
        program.display.run("xdotool", "mousemove", geometry.x + 120, geometry.y + 260, "click", "1")
        other = f"localhost:{build_config.app_port + 1}"
        text = wait_for_page_text(program, build_config, f"Tallygrove cannot reach {other}")
        assert f"The server of {other} refused the connection." in text
        assert "its service" not in text and "the service" not in text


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
