#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test through
# CTest: the unit tests, then the GUI tests (each starts its own Xvfb,
# openbox and stand-in server). Then the Windows tree (build-windows),
# cross-built with mingw-w64 and tested under Wine. Then the sanitizer trees,
# one per kind, each running the unit tests and the GUI tests of the shell's
# ending and probe and of the bridge:
#   build-asan  clang with AddressSanitizer and UndefinedBehaviorSanitizer;
#               it also builds the fuzz targets, which run with its unit tests;
#   build-tsan  ThreadSanitizer.
#
# The Wine tests and the ASan tree's tests spend most of their time waiting
# on windows, pages and timers, so the ASan tree is built in the background
# while the Wine tests run, and the TSan tree while the ASan tree's tests run.
# The background build takes only CPU time and disk that the tests leave
# unused (idle scheduling class, idle I/O class); its output is shown once it
# is waited for. The -Werror tree's GUI tests, the most and the most
# timing-bound, run with nothing beside them.
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$self")/.."

jobs=$(nproc)
app_url="https://localhost:8443/"
common=(-DTALLYGROVE_APP_URL="$app_url" -DTALLYGROVE_WERROR=ON)
# The GUI tests that a sanitizer tree runs besides the unit tests: the CA they
# stand on, everything that exercises the shell's threads and its end, and the bridge, whose answers
# cross from the registry's workers to the loop and whose drop reports go through a writer thread.
sanitized_gui='^integration\.(test_ca|test_ending|test_shell_probe|test_shell_edges|test_bridge|test_bridge_hostile)$'
background_pid=""
background_name=""
stop_background() {
  # Its own process group (setsid), so that the compilers under it end too.
  if [ -n "$background_pid" ]; then
    kill -- "-$background_pid" 2>/dev/null || true
  fi
}
trap stop_background EXIT

# A line in the log at each step, with the time, so that a slow step shows.
step() { echo "=== $(date -u +%T) $* ==="; }

# Starts one tree's build (a function below) in the background.
start_background() {
  step "background: building $1"
  background_name=$1
  setsid chrt --idle 0 ionice -c 3 nice -n 19 bash "$self" --build-step "$1" >"$logs/$1.log" 2>&1 &
  background_pid=$!
}

# Waits for the tree's build, shows its output, and fails as it failed.
finish_background() {
  local status=0
  step "waiting for the background build of $background_name"
  wait "$background_pid" || status=$?
  background_pid=""
  echo "--- the background build of $background_name (exit $status) ---"
  cat "$logs/$background_name.log"
  echo "--- end of the background build of $background_name ---"
  return "$status"
}

build_windows() {
  scripts/fetch-idn2-source.sh build-windows/_deps/libidn2-source
  cmake -S . -B build-windows "${common[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
  cmake --build build-windows -j "$jobs"
}

# The sanitizer trees build the unit tests (with the fuzz targets) and the
# programs the GUI tests start: what they run, and no more.
build_asan() {
  cmake -S . -B build-asan "${common[@]}" -DTALLYGROVE_SANITIZER=address -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
  cmake --build build-asan -j "$jobs" --target tallygrove_unit_tests tallygrove_gui_test_programs
}

build_tsan() {
  cmake -S . -B build-tsan "${common[@]}" -DTALLYGROVE_SANITIZER=thread -DCMAKE_BUILD_TYPE=Debug
  cmake --build build-tsan -j "$jobs" --target tallygrove_unit_tests tallygrove_gui_test_programs
}

if [ "${1:-}" = "--build-step" ]; then
  trap - EXIT
  "build_$2"
  step "built $2"
  exit
fi

scripts/install-deps.sh
logs=$(mktemp -d /tmp/tallygrove-test-all.XXXXXX)

step "building the -Werror tree"
cmake -S . -B build "${common[@]}"
cmake --build build -j "$jobs"
scripts/test-ca.sh build/test-pki  # may ask for sudo, which it must not do inside CTest

step "the -Werror tree's tests"
ctest --test-dir build --output-on-failure -j "$jobs"

# The Windows program, from the same core; its tests run under Wine (a fresh
# prefix for each run) and Xvfb.
step "building the Windows tree"
build_windows

start_background asan
step "the Windows tree's tests"
ctest --test-dir build-windows --output-on-failure -j "$jobs"
finish_background

start_background tsan
step "the ASan tree's tests"
# The GUI programs end with _exit once the shell has ended, so only the unit
# tests reach LeakSanitizer's check at exit.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -L unit -j "$jobs"
ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -R "$sanitized_gui"
finish_background

step "the TSan tree's tests"
# GLib, GTK and WebKit are not instrumented: their locks order nothing for
# TSan, so their frames are ignored and our own hand-offs through them are
# annotated. Suppressions name single frames, never whole libraries.
TSAN_OPTIONS="ignore_noninstrumented_modules=1:halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -L unit -j "$jobs"
TSAN_OPTIONS="ignore_noninstrumented_modules=1:halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -R "$sanitized_gui"
rm -rf "$logs"
step "all passed"
