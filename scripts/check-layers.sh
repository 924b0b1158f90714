#!/usr/bin/env bash
# Fails when a layer includes one above it: core and platform nothing of the subsystems above
# core, platform nothing of core, shell nothing of contacts or the later subsystems, and
# events, enrolment and awards nothing of courses but its data.
set -euo pipefail
cd "$(dirname "$0")/.."
upper='shell|contacts|organisations|courses|events|enrolment|awards|documents|reports|transfer|program'
later='contacts|organisations|courses|events|enrolment|awards|documents|reports|transfer|program'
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
# The course editor hosts the event, student and assessment tabs: courses/ may use events/,
# enrolment/ and awards/, and those reach courses/data/ but nothing of courses/ above it.
check_courses_above() { # folder
  local hits
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]courses/[^/\">]+[\">]" "$1" || true)
  if [ -n "$hits" ]; then
    echo "$1 includes courses/ above courses/data/:" >&2
    echo "$hits" >&2
    bad=1
  fi
}
for folder in src/events src/enrolment src/awards; do
  [ -d "$folder" ] && check_courses_above "$folder"
done
exit $bad
