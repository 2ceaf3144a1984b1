#!/usr/bin/env bash
# Fails, naming each line, when the core asks which platform it is built for:
# the core builds unchanged for Linux and Windows, and what differs lives in
# src/platform/ and the shell's backends.
#   core_conditionals.sh SOURCE_ROOT
set -euo pipefail
root=${1:?usage: core_conditionals.sh SOURCE_ROOT}
core=(src/base src/config src/url src/permissions src/placement)
# Any preprocessor test of a platform, compiler-target or OS macro.
pattern='^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef)\b.*\b(_WIN32|_WIN64|WIN32|_WINDOWS|__MINGW32__|__MINGW64__|__CYGWIN__|_MSC_VER|__linux__|__linux|linux|__gnu_linux__|__unix__|__unix|__APPLE__|__MACH__|__FreeBSD__|__ANDROID__|_POSIX_VERSION)\b'

cd "$root"
folders=()
for folder in "${core[@]}"; do
  [ -d "$folder" ] && folders+=("$folder")
done
[ ${#folders[@]} -gt 0 ] || { echo "no core folders under $root" >&2; exit 2; }

if found=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' --include='*.hpp' "$pattern" "${folders[@]}"); then
  echo "the core asks which platform it is built for:" >&2
  echo "$found" >&2
  exit 1
fi
echo "no platform conditionals in: ${folders[*]}"
