"""The engine speaks the user's user-interface languages (GLib's list: LANGUAGE, LC_ALL, LC_MESSAGES,
LANG) and checks spelling in them. The stand-in's log shows the Accept-Language the engine sends;
the bare WebKitGTK loader under the same environment shows what the engine would do by itself."""

import json
import re
import subprocess

import pytest

from harness import processes
from harness.screenshot import grab
from harness.standin import event_is, path_is
from harness.waiting import wait_until
from harness.xwindows import Rect

FRENCH_FIRST = {"LANGUAGE": "fr:de", "LANG": "de_DE.UTF-8", "LC_ALL": None, "LC_MESSAGES": None}
GERMAN = {"LANGUAGE": None, "LANG": "de_DE.UTF-8", "LC_ALL": None, "LC_MESSAGES": None}
C_LOCALE = {"LANGUAGE": None, "LANG": "C", "LC_ALL": None, "LC_MESSAGES": None}


def tags(accept_language):
    """The language ranges of an Accept-Language header, in order, without their weights."""
    return [part.split(";")[0].strip() for part in (accept_language or "").split(",") if part.strip()]


def accept_language_of(launch, binary, standin, env, *args):
    since = standin.mark()
    program = launch(binary, *args, env=env)
    entry = standin.wait_for_request(path_is("/"), since=since, context=program.diagnostics)
    program.stop()
    return entry["accept_language"]


@pytest.mark.parametrize("env, expected_start", [
    (FRENCH_FIRST, ["fr", "de"]),
    (GERMAN, ["de-DE", "de"]),
], ids=["LANGUAGE=fr:de", "LANG=de_DE"])
def test_accept_language_follows_the_users_languages(launch, build_config, standin, env, expected_start):
    ours = tags(accept_language_of(launch, build_config.binary("program"), standin, env))
    assert [t.lower() for t in ours[:len(expected_start)]] == [t.lower() for t in expected_start], ours


def test_engine_default_would_not_put_french_first(launch, build_config, standin):
    """The control: the same environment without our language setting gives something else."""
    bare = tags(accept_language_of(launch, build_config.binary("bare_loader"), standin, FRENCH_FIRST,
                                   standin.url))
    assert bare and bare[0].lower() != "fr", bare


def test_c_locale_keeps_the_engines_default(launch, build_config, standin):
    ours = accept_language_of(launch, build_config.binary("program"), standin, C_LOCALE)
    bare = accept_language_of(launch, build_config.binary("bare_loader"), standin, C_LOCALE, standin.url)
    assert ours == bare


@pytest.mark.parametrize("env, expected", [
    (FRENCH_FIRST, ["fr", "fr_FR", "de_DE"]),
    # A language without a dictionary is left out without a word.
    ({"LANGUAGE": "xx:fr", "LANG": "C"}, ["fr", "fr_FR"]),
], ids=["LANGUAGE=fr:de", "LANGUAGE=xx:fr"])
def test_engine_reports_spell_checking_in_the_users_languages(build_config, display, profile, env, expected):
    environment = processes.base_environment() | display.env | profile.env | env
    environment = {k: v for k, v in environment.items() if v is not None}
    out = subprocess.run([build_config.binary("language_probe")], env=environment, capture_output=True,
                         text=True, timeout=60, check=True).stdout
    state = json.loads(out)
    assert state == {"spell_checking": True, "spell_checking_languages": expected}


def red_marks(shot, rect):
    """Pixels of the engine's spelling underline: strongly red, unlike the black text on white."""
    return sum(n for (r, g, b), n in shot.colour_counts(rect) if r > 150 and g < 100 and b < 100)


@pytest.mark.standin_options("--root-page", "spelling.html")
def test_misspelled_french_word_is_marked(launch, build_config, standin, display, tmp_path):
    since = standin.mark()
    program = launch(build_config.binary("program"), env=FRENCH_FIRST)
    wid = program.wait_window()
    load = standin.wait_for_report(event_is("load"), since=since, context=program.diagnostics)["client"]
    standin.wait_for_report(event_is("focus", id="correct"), since=since, context=program.diagnostics)
    display.run("xdotool", "type", "--delay", "50", "maison ")
    standin.wait_for_report(event_is("input", id="correct", value="maison "), since=since)
    display.run("xdotool", "key", "Tab")
    standin.wait_for_report(event_is("focus", id="misspelled"), since=since)
    display.run("xdotool", "type", "--delay", "50", "maizon ")
    standin.wait_for_report(event_is("input", id="misspelled", value="maizon "), since=since)
    # Move the focus on, so the last word is checked and no caret sits in either field.
    display.run("xdotool", "key", "Tab")

    client = program.client_geometry(wid)

    def field_rect(name):
        box = load["fields"][name]
        return Rect(client.x + int(box["x"]), client.y + int(box["y"]), int(box["width"]), int(box["height"]))

    def marks():
        shot = grab(display)
        return shot, red_marks(shot, field_rect("misspelled")), red_marks(shot, field_rect("correct"))

    shot, misspelled, correct = wait_until(lambda: (lambda m: m if m[1] > 0 else None)(marks()), 20,
                                           describe="a spelling mark under the misspelled word")
    shot.save_png(tmp_path / "spelling.png")
    assert misspelled >= 5, misspelled
    assert correct == 0, f"{correct} red pixels under the correct word (see {tmp_path / 'spelling.png'})"
