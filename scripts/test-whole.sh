#!/usr/bin/env bash
# Runs each test executable whole, once, in one process of its own (CTest runs each test alone):
# a test that leaves global state behind then fails the tests after it. Needs the build of the
# test command and the same environment (TB_TEST_PG, QT_QPA_PLATFORM).
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
logs=$(mktemp -d /tmp/tolvenbrook-whole.XXXXXX)
trap 'rm -rf "$logs"' EXIT
run_one() { # executable, log folder
  local name
  name=$(basename "$1")
  if "$1" --gtest_brief=1 >"$2/$name.log" 2>&1; then
    echo "passed whole: $name"
  else
    echo "FAILED whole: $name" >&2
    tail -n 40 "$2/$name.log" >&2
    return 1
  fi
}
export -f run_one
find build/tests -maxdepth 1 -type f -name 'tb_*_tests' -perm -u+x -print0 | sort -z |
  xargs -0 -P "$(nproc)" -I{} bash -c 'run_one "$1" "$2"' _ {} "$logs"
