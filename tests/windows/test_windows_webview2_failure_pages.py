"""Our pages in place of the application on the WebView2 view, under Wine, against the simulated
runtime going to the real HTTPS stand-in on the test PKI that the system (and so Wine) trusts:
  - the service down: the engine reports the navigation failed (CANNOT_CONNECT) and our page stands
    in, which tries again by the schedule, changing only its words, and at once when Windows
    reports that the network changed; the application comes once the service answers;
  - a certificate for another name: the engine reports the failure and asks; the program answers
    "cancel", shows our certificate page, and never the page behind it, not even after "Try again";
  - our words in French, by LANGUAGE and by the user's language in Wine (LC_ALL given to Wine:
    Wine 8 takes the user's UI language from the Unix locale at each start and ignores the
    registry's values for it).
The expected words come from the table of failed loads the Linux tests share
(tests/shared/load_failure_cases.json), and the French from the catalog beside the program.

Each program runs in a network namespace of the test's own (network_namespace.py): the stand-in's
port there is the test's alone, and the address that the test adds there is a real change, which
Wine's server hears from the kernel and reports as Windows does. Making one needs root; elsewhere
the file ends as skipped (77)."""

import gettext
import html.parser
import json
import os
import pathlib
import re
import types

import pytest

from harness.standin import running_standin
from harness.waiting import wait_until

import network_namespace
from simulated_runtime_session import APP, SimulatedRuntime, available
from test_engine_program import close
from wine_session import PROGRAMS, SOURCE_DIR, is_main_window

pytestmark = pytest.mark.skipif(not available(), reason="this tree was built without the WebView2 SDK")

if available() and not network_namespace.available():
    pytest.exit("a network namespace cannot be made here (root only)", returncode=77)

PROGRAM = "tallygrove.exe"
TABLE = json.loads((pathlib.Path(__file__).parents[1] / "shared" / "load_failure_cases.json").read_text())
REFUSED = next(case for case in TABLE["cases"] if case["name"] == "connection_refused")
WRONG_NAME = next(case for case in TABLE["certificates"] if case["name"] == "wrong_name")
# The engine's statuses, as the SDK numbers them.
CANNOT_CONNECT = 12
COMMON_NAME_IS_INCORRECT = 1
STANDIN = types.SimpleNamespace(app_port=8443, standin_dir=SOURCE_DIR / "tests" / "standin",
                                pki_dir=pathlib.Path(os.environ.get("TALLYGROVE_TEST_PKI_DIR", "")))


@pytest.fixture
def netns():
    namespace = network_namespace.NetworkNamespace()
    yield namespace
    namespace.close()


@pytest.fixture
def runtime(tmp_path):
    return SimulatedRuntime(tmp_path / "simulation")


class PageReader(html.parser.HTMLParser):
    """Our page's texts as a person reads them: by the element's id, with the title, the heading,
    the particulars and the button."""

    def __init__(self):
        super().__init__()
        self.texts = {"details": []}
        self.open = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        key = attrs.get("id") or {"title": "title", "h1": "heading", "li": "details"}.get(tag)
        if tag == "a" and attrs.get("class") == "retry":
            key = "button"
            self.texts["button_address"] = attrs.get("href")
        self.open.append(key)
        if key == "details":
            self.texts["details"].append("")
        elif key is not None:
            self.texts.setdefault(key, "")

    def handle_endtag(self, tag):
        if self.open:
            self.open.pop()

    def handle_data(self, data):
        key = next((key for key in reversed(self.open) if key is not None), None)
        if key == "details":
            self.texts["details"][-1] += data
        elif key is not None:
            self.texts[key] += data


def page_on_screen(runtime):
    """The last page we gave the view, with the words changed on it since."""
    calls = runtime.calls()
    shown = [index for index, entry in enumerate(calls) if entry["call"] == "NavigateToString"]
    assert shown, "no page of ours was shown"
    reader = PageReader()
    reader.feed(calls[shown[-1]]["html"])
    page = reader.texts
    for entry in calls[shown[-1]:]:
        if entry["call"] == "ExecuteScript":
            change = re.search(r"\}\)\((\{.*\})\);\}$", entry["script"])
            assert change, entry["script"]
            page.update(json.loads(change.group(1)))
    return page


def start(wine, runtime, netns, tmp_path, **env):
    # Wine's server makes the program's sockets and hears the kernel's address changes: it runs in
    # the namespace too.
    wine.start_server(wrap=netns.wrap)
    program = wine.start(PROGRAM, tmp_path / "stderr.txt", wrap=netns.wrap,
                         env=runtime.env(TALLYGROVE_SIMULATION_NETWORK="1", **env))
    wine.wait_window(is_main_window, "the main window", program=program)
    return program


def finish(wine, runtime, program):
    close(wine, program)
    assert runtime.live_objects_at_end() == 0, runtime.calls()[-8:]
    assert runtime.unimplemented() == []


def wait_report(program, pattern, count=1):
    return wait_until(lambda: len(re.findall(pattern, program.stderr())) >= count, 30,
                      describe=lambda: f"{count} report(s) matching {pattern!r}: {program.stderr()}")


def bridge_answer_from_our_page(runtime, program):
    """What the bridge answers a request from our page, which has the key like any document."""
    [script] = runtime.calls("AddScriptToExecuteOnDocumentCreated")
    key = re.search(r'const key = "([^"]+)"', script["script"]).group(1)
    message = {"tallygroveBridge": True, "key": key, "id": 1, "name": "greet", "args": "{}"}
    runtime.send(**{"do": "message", "frame": 0, "source": "about:blank", "json": json.dumps(message)})
    [answer] = runtime.wait_call("PostWebMessageAsJson", program=program)
    return json.loads(answer["json"])


def test_the_service_down_shows_our_page_which_tries_by_the_schedule_and_when_the_network_changes(
        wine, runtime, netns, tmp_path):
    program = start(wine, runtime, netns, tmp_path)
    [failed] = runtime.wait_call("navigation-completed", lambda entry: entry["uri"] == APP, program=program)
    assert (failed["success"], failed["status"]) == (False, CANNOT_CONNECT), failed
    runtime.wait_call("NavigateToString", program=program)
    page = page_on_screen(runtime)
    assert page["title"] == page["heading"] == "Tallygrove cannot reach its service", page
    assert page["explanation"] == REFUSED["explanation"], page
    assert page["note"] == "Tallygrove tries again by itself until the service answers.", page
    assert (page["button"], page["button_address"]) == ("Try again", APP), page
    assert page["countdown"] == "Trying again in 1 s", page
    # Our page's origin is about:blank, which the bridge refuses as it refuses another site.
    answer = bridge_answer_from_our_page(runtime, program)
    assert (answer["ok"], answer["value"]) == (False, "Command greet not allowed by ACL"), answer

    # By the schedule: the first try after a second, in the background, and the next wait longer.
    wait_report(program, r"still cannot be reached: the connection was refused \(WinHTTP error 12029\); "
                         r"trying again in 2000 ms")
    assert "cannot be reached: the connection was refused (a connection to the destination was not " \
           "established (WebErrorStatus 12)); trying again in 1000 ms" in program.stderr()
    page = page_on_screen(runtime)
    assert page["progress"] == "The last try did not get through either.", page
    # The network changes while the service is still down: a try at once, which fails too.
    netns.change_addresses()
    wait_report(program, r"still cannot be reached after a try when the network came back: ")

    # The service comes back, and with the next change of the network the application is there.
    with running_standin(STANDIN, tmp_path / "standin", wrap=netns.wrap) as standin:
        netns.change_addresses()
        runtime.wait_call("navigation-completed", lambda entry: entry["uri"] == APP and entry["success"],
                          program=program)
        assert [request["request"] for request in standin.requests()] == ["/"]
    # Our page was given once; every try after it changed its words in place.
    assert len(runtime.calls("NavigateToString")) == 1
    assert len(re.findall(r"(?<!still) cannot be reached: ", program.stderr())) == 1, program.stderr()
    finish(wine, runtime, program)


def test_a_certificate_for_another_name_is_refused_with_our_page_and_no_way_past(wine, runtime, netns, tmp_path):
    with running_standin(STANDIN, tmp_path / "standin", certificate="wrong-localhost", wrap=netns.wrap) as standin:
        program = start(wine, runtime, netns, tmp_path)
        [asked] = runtime.wait_call("certificate-error", program=program)
        assert (asked["uri"], asked["status"], asked["action"]) == (APP, COMMON_NAME_IS_INCORRECT, "cancel"), asked
        page = page_on_screen(runtime)
        assert page["title"] == page["heading"] == "Tallygrove cannot verify its service", page
        assert page["details"] == WRONG_NAME["details"], page
        assert page["explanation"] == ("The connection to localhost:8443 is not private, so Tallygrove did not open "
                                       "it. If this keeps happening, tell whoever runs localhost:8443."), page
        assert page["note"].startswith("There is no way past this page."), page
        assert program.stderr().count("is not accepted") == 1, program.stderr()

        # "Try again" is a link to the address: the engine checks the certificate anew, and our
        # page comes back; nothing behind the certificate is ever shown or asked for.
        runtime.send(**{"do": "navigate", "uri": APP, "user": True})
        runtime.wait_call("certificate-error", count=2, program=program)
        runtime.wait_call("NavigateToString", count=2, program=program)
        assert [entry["action"] for entry in runtime.calls("certificate-error")] == ["cancel", "cancel"]
        assert runtime.calls("content-shown") == []
        assert not [entry for entry in runtime.calls("navigation-completed") if entry["uri"] == APP
                    and entry["success"]]
        assert page_on_screen(runtime)["heading"] == "Tallygrove cannot verify its service"
        assert program.stderr().count("is not accepted") == 2, program.stderr()
        assert standin.requests() == []
        finish(wine, runtime, program)


def french():
    with (PROGRAMS / "locale" / "fr" / "LC_MESSAGES" / "tallygrove.mo").open("rb") as catalog:
        return gettext.GNUTranslations(catalog)


@pytest.mark.parametrize("language, env, windows_language", [
    ("LANGUAGE", {"LANGUAGE": "fr", "LC_ALL": "C.UTF-8"}, "en-US"),
    ("the user's language in Wine", {"LC_ALL": "fr_FR.UTF-8"}, "fr-FR"),
])
def test_our_page_speaks_french(wine, runtime, netns, tmp_path, language, env, windows_language):
    words = french()
    heading = words.gettext("Tallygrove cannot reach its service")
    assert heading != "Tallygrove cannot reach its service", "the catalog has no French for the page"
    program = start(wine, runtime, netns, tmp_path, **env)
    runtime.wait_call("NavigateToString", program=program)
    page = page_on_screen(runtime)
    assert page["title"] == page["heading"] == heading, page
    assert page["explanation"] == words.gettext(REFUSED["explanation"]), page
    assert page["button"] == words.gettext("Try again"), page
    assert page["countdown"] == words.gettext("Trying again in %s s") % "1", page
    # The engine was told Windows' language: French only when Wine says so.
    [created] = runtime.calls("CreateWebViewEnvironmentWithOptionsInternal")
    assert created["options"]["language"] == windows_language, (language, created)
    finish(wine, runtime, program)
