#!/usr/bin/env bash
# Fetches and unpacks Debian's source package of libidn2 into the folder
# given, for the Windows tree, which cross-builds it: Debian ships no Windows
# build of it. apt checks the package against the archive's signed index.
# A machine whose apt lists no source packages gets them from the same
# mirrors as its binary ones (that needs root, or sudo).
set -euo pipefail
target=${1:?usage: fetch-idn2-source.sh FOLDER}
if [ -x "$target/configure" ]; then
  exit 0
fi

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
if ! apt-get source --print-uris libidn2 >/dev/null 2>&1; then
  list=/etc/apt/sources.list.d/tallygrove-source-packages.sources
  echo "Listing Debian's source packages in $list"
  # Every deb822 stanza of binary packages, again for source packages.
  # (Types: lines are the only ones changed; URIs, suites and keys stay.)
  # shellcheck disable=SC2024
  sed -n 's/^Types:.*$/Types: deb-src/;p' /etc/apt/sources.list.d/*.sources \
    | "${as_root[@]}" tee "$list" >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list | "${as_root[@]}" tee -a "${list%.sources}.list" >/dev/null
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/libidn2-source.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && apt-get source --only-source libidn2 >/dev/null)
unpacked=$(find "$scratch" -mindepth 1 -maxdepth 1 -type d -name 'libidn2-*' | head -n 1)
[ -n "$unpacked" ] && [ -x "$unpacked/configure" ] || { echo "no libidn2 source tree in $scratch" >&2; exit 1; }
mkdir -p "$(dirname "$target")"
rm -rf "$target"
mv "$unpacked" "$target"
echo "libidn2 source: $target"
