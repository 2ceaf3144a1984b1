#!/usr/bin/env bash
# Runs a Windows program of the build tree under Wine, in the tree's own Wine
# prefix: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]. CTest calls it as the
# emulator of every Windows executable. The prefix is made by the tests'
# first fixture (wine-prefix.sh), never here, so that two tests starting at
# once do not both make it.
set -euo pipefail
export WINEPREFIX=${1:?usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]}
shift
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET and no HTML engine: nothing here needs them, and Wine would offer to install them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
