#!/usr/bin/env bash
# Installs what is missing, builds and starts the photo station (or the sheet printer:
# scripts/run.sh sheetwright). Without a display the program runs under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-kamerit}"
case "$program" in kamerit|sheetwright) ;; *) echo "usage: $0 [kamerit|sheetwright]" >&2; exit 2;; esac
bash scripts/install-deps.sh
bash scripts/build.sh build -DKS_BUILD_TESTS=OFF -DKS_BUILD_BENCH=OFF
exe="build/$([ "$program" = kamerit ] && echo photo-station || echo sheet-printer)/$program"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1366x768x24" "$exe"
fi
exec "$exe"
