#!/usr/bin/env bash
# Fails when a folder of src/ includes one above it in the layers of docs/ARCHITECTURE.md:
#   platform, core, shell, contacts, organisations, courses/data, courses, events, enrolment,
#   awards, documents, reports, transfer, program
# Platform, core and shell include nothing above them. From contacts up, a folder may include a
# module's own header (…Module.h) of a folder above it, and courses/data/. The course editor
# hosts the event, student and assessment tabs, so courses/ may include events/, enrolment/ and
# awards/; those reach courses/data/ but nothing of courses/ above it.
set -euo pipefail
cd "$(dirname "$0")/.."
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][a-z]+/' src | awk '
BEGIN {
  n = split("platform core shell contacts organisations courses/data courses events enrolment awards " \
            "documents reports transfer program", order, " ")
  for (i = 1; i <= n; ++i) rank[order[i]] = i
}
# The layer of a path below src/, or of an include: courses/data/ before courses/.
function layer(path, parts) {
  if (path ~ /^courses\/data\//) return "courses/data"
  split(path, parts, "/")
  return parts[1]
}
{
  file = $0; sub(/:.*/, "", file)
  included = $0; sub(/^[^:]*:[^:]*:/, "", included)
  sub(/^[^"<]*["<]/, "", included); sub(/[">].*$/, "", included)
  from = layer(substr(file, 5)); to = layer(included)
  if (!(from in rank) || !(to in rank)) next
  why = ""
  if (rank[to] > rank[from]) {
    why = "includes " to "/, a layer above " from "/"
    if (rank[from] >= rank["contacts"] && (to == "courses/data" || included ~ /Module\.h$/)) why = ""
    if (from == "courses" && (to == "events" || to == "enrolment" || to == "awards")) why = ""
  } else if (to == "courses" && (from == "events" || from == "enrolment" || from == "awards")) {
    why = "includes courses/ above courses/data/"
  }
  if (why != "") {
    print $0 > "/dev/stderr"
    print "  " file " " why > "/dev/stderr"
    bad = 1
  }
}
END {
  if (bad) {
    print "An include reaches up a layer: move the shared piece down (core/ or platform/controls/), or go" > "/dev/stderr"
    print "through the module header or the screen registry (docs/ARCHITECTURE.md, Folders and layers)." > "/dev/stderr"
  }
  exit bad
}'
