#!/usr/bin/env bash
# Installs, builds and starts Tolvenbrook on its default database.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # No desktop session: run on a virtual X display, and say so, since nothing will appear.
  echo "No display: Tolvenbrook runs on a virtual X display (Xvfb), where it cannot be seen." >&2
  echo "Press Ctrl+C to stop it." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ./build/tolvenbrook
fi
exec ./build/tolvenbrook
