"""Our words in French and German: the template holds every tr() of the sources, each catalog
translates every word of it, and both are installed where the program looks for them."""

import gettext
import re
import subprocess

import pytest

LANGUAGES = ["fr", "de"]


def test_template_holds_every_word_of_the_sources(source_dir):
    checked = subprocess.run(["bash", str(source_dir / "scripts" / "update-translations.sh"), "--check"],
                             capture_output=True, text=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr


@pytest.mark.parametrize("language", LANGUAGES)
def test_catalog_translates_every_word(source_dir, language):
    po = source_dir / "po" / f"{language}.po"
    template = source_dir / "po" / "tallygrove.pot"
    # Every word of the template has an entry in the catalog...
    compared = subprocess.run(["msgcmp", str(po), str(template)], capture_output=True, text=True)
    assert compared.returncode == 0, compared.stderr
    # ...and every entry a translation that is not marked as a guess.
    statistics = subprocess.run(["msgfmt", "--check", "--statistics", "-o", "/dev/null", str(po)],
                                capture_output=True, text=True)
    assert statistics.returncode == 0, statistics.stderr
    assert "untranslated" not in statistics.stderr and "fuzzy" not in statistics.stderr, statistics.stderr


@pytest.mark.parametrize("language", LANGUAGES)
def test_catalog_is_installed_under_share_locale(install_tree, language):
    assert (install_tree / "share" / "locale" / language / "LC_MESSAGES" / "tallygrove.mo").is_file()


def test_french_has_no_break_spaces_where_its_typography_wants_them(source_dir, tmp_path):
    """A narrow no-break space before "?", "!" and ";", a no-break space before ":" and inside
    « », so that no line ever starts with the mark or leaves a guillemet alone at its end."""
    compiled = tmp_path / "fr.mo"
    subprocess.run(["msgfmt", "-o", str(compiled), str(source_dir / "po" / "fr.po")], check=True)
    with compiled.open("rb") as file:
        translations = [text for key, text in gettext.GNUTranslations(file)._catalog.items() if key]
    assert any("«" in text for text in translations)
    wrong = [text for text in translations
             if re.search(r"[ \u00a0][?!;]|[^\u00a0]:(?=\s|$)|«(?!\u00a0)|(?<!\u00a0)»|\S[?!;]", text)]
    assert wrong == []
