#!/usr/bin/env bash
# Collects every word of ours that a user reads (each tr("...") in src/) into po/tallygrove.pot and
# merges the template into each language's catalog, po/LANG.po. New words then appear in the
# catalogs untranslated; the packaging test of the catalogs fails until each one has a
# translation.
#
#   scripts/update-translations.sh            regenerate the template and merge it
#   scripts/update-translations.sh --check    only say whether the template is current
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
[[ ${1:-} == --check ]] && check=1

template=po/tallygrove.pot
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT

mapfile -t sources < <(find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
# Only our keyword: -k alone drops xgettext's defaults (gettext, _, ...). Without source locations
# the template changes only when a word does.
xgettext --language=C++ -k --keyword=tr --from-code=UTF-8 --no-location --sort-output \
  --package-name=tallygrove --msgid-bugs-address=desktop@quorvex.example \
  --add-comments=TRANSLATORS: --output="$fresh" "${sources[@]}"

without_date() { grep -v '^"POT-Creation-Date:' "$1"; }

if [[ $check -eq 1 ]]; then
  if ! diff -u <(without_date "$template") <(without_date "$fresh"); then
    echo "$template is out of date: run scripts/update-translations.sh" >&2
    exit 1
  fi
  exit 0
fi

if [[ -f $template ]] && diff -q <(without_date "$template") <(without_date "$fresh") >/dev/null; then
  echo "$template is current"
else
  cp "$fresh" "$template"
  echo "wrote $template"
fi
shopt -s nullglob
for catalog in po/*.po; do
  msgmerge --quiet --update --backup=none --no-location --sort-output "$catalog" "$template"
  echo "merged into $catalog: $(msgfmt --statistics -o /dev/null "$catalog" 2>&1)"
done
