"""Writes what Python's own reader finds in a compiled catalog as one JSON object, English to
translation, for the catalog reader's tests to compare with entry by entry."""

import gettext
import json
import sys

catalog_path, json_path = sys.argv[1:]
with open(catalog_path, "rb") as file:
    entries = gettext.GNUTranslations(file)._catalog
with open(json_path, "w", encoding="utf-8") as file:
    json.dump({english: words for english, words in entries.items() if english}, file, ensure_ascii=False,
              indent=1, sort_keys=True)
