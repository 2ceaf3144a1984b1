#!/usr/bin/env bash
# Installs the Debian package as a user would, runs the installed program once under Xvfb against
# the stand-in (installed_program_check.py), and removes the package from a trap, so that a failed
# check never leaves it installed; then checks that every file it installed is gone.
#
# Usage: install_and_run_deb.sh PACKAGE.deb BUILD_CONFIG.json   (from tests/integration)
# Exit 77 (shown as skipped by CTest) for anyone but root.
set -euo pipefail
deb=$1
build_config=$2
package=tallygrove

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing a package needs root"
  exit 77
fi
# Another run of this test on the same machine would install and remove the same package.
exec 9>/tmp/tallygrove-package-check.lock
flock 9
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  echo "$package is already installed here; not touching someone else's installation" >&2
  exit 1
fi

work=$(mktemp -d /tmp/tallygrove-package-check.XXXXXX)
remove_package() {
  local status=$?
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    dpkg -L "$package" > "$work/installed-files" || true
    dpkg -r "$package" > "$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; status=1; }
  fi
  if [ -s "$work/installed-files" ]; then
    while IFS= read -r path; do
      if [ -f "$path" ] || [ -L "$path" ]; then
        echo "left behind after dpkg -r: $path" >&2
        status=1
      fi
    done < "$work/installed-files"
  else
    echo "no file list recorded for $package" >&2
    status=1
  fi
  rm -rf "$work"
  exit "$status"
}
trap remove_package EXIT

apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "$deb" > "$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; exit 1; }

# The same build configuration, with the program replaced by the installed one.
/usr/bin/python3 - "$build_config" "$work/build_config.json" <<'PY'
import json, sys
values = json.load(open(sys.argv[1]))
values["program"] = "/usr/bin/tallygrove"
json.dump(values, open(sys.argv[2], "w"))
PY
TALLYGROVE_BUILD_CONFIG="$work/build_config.json" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider installed_program_check.py
