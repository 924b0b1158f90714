#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-asan
# and runs the SQLite cases and the fuzz corpora there: any overflow, wrapped value or bad
# memory access fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1" -DTB_SANITIZE=ON >/dev/null
# Only what it runs: the test executables and the fuzz corpora's replayer (with the files they
# need, the user guide among them), not the program or the benchmarks.
ninja -C build-asan ${TB_JOBS:+-j"$TB_JOBS"} tests/all tbuserguide
export QT_QPA_PLATFORM=offscreen
# Qt and the font libraries keep caches to the end of the process: not leaks of ours.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The PostgreSQL cases ran in the plain build; here they are left out (and those that
# would need a server skip rather than fail).
unset TB_TEST_PG CI
ctest --test-dir build-asan -j"$(nproc)" --output-on-failure --timeout 900 -E 'Postgres'
