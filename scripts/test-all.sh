#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test through
# CTest: the unit tests, then the GUI tests (each starts its own Xvfb,
# openbox and stand-in server), then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
app_url="https://localhost:8443/"

cmake -S . -B build -DTALLYGROVE_APP_URL="$app_url" -DTALLYGROVE_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DTALLYGROVE_APP_URL="$app_url" -DTALLYGROVE_WERROR=ON -DTALLYGROVE_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug
cmake --build build-sanitize -j "$jobs" --target tallygrove_unit_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -L unit -j "$jobs"
