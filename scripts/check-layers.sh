#!/usr/bin/env bash
# Fails when a layer includes one above it: core and platform nothing of the subsystems above
# core, platform nothing of core, shell nothing of contacts or the later subsystems.
set -euo pipefail
cd "$(dirname "$0")/.."
upper='shell|contacts|organisations|courses|documents|reports|transfer|program'
later='contacts|organisations|courses|documents|reports|transfer|program'
bad=0
check() { # folder, pattern of folders it must not include
  local hits
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($2)/" "$1" || true)
  if [ -n "$hits" ]; then
    echo "$1 includes a layer above it:" >&2
    echo "$hits" >&2
    bad=1
  fi
}
check src/core "$upper"
check src/platform "$upper|core"
check src/shell "$later"
exit $bad
