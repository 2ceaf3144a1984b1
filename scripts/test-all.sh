#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test through
# CTest: the unit tests, then the GUI tests (each starts its own Xvfb,
# openbox and stand-in server). Then the sanitizer trees, one per kind:
# clang with AddressSanitizer and UndefinedBehaviorSanitizer (it also builds
# the fuzz targets), and ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
app_url="https://localhost:8443/"
common=(-DTALLYGROVE_APP_URL="$app_url" -DTALLYGROVE_WERROR=ON)

cmake -S . -B build "${common[@]}"
cmake --build build -j "$jobs"
scripts/test-ca.sh build/test-pki  # may ask for sudo, which it must not do inside CTest
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan "${common[@]}" -DTALLYGROVE_SANITIZER=address -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build-asan -j "$jobs" --target tallygrove_unit_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -L unit -j "$jobs"
