#!/usr/bin/env bash
# Desktop check: both programs under Xvfb with the openbox window manager at 1024x768, 1366x768
# and 1920x1080, each under the locales C.UTF-8 and zh_CN.UTF-8, checked as an operator would see
# them, through xprop and xdotool: the first
# start's message above the about window and answered with Return, the sheet printer's window,
# then the desktop check programs (layout at first show, whole captions, boxes above the confirm
# window answered from the keyboard, a fully automatic batch answered with Return, a camera day
# on the simulated webcam). Fails when a check fails.
# Usage: scripts/desktop-check.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"

if [ -z "${KS_DESKTOP_SCREEN:-}" ]; then
  for locale in C.UTF-8 zh_CN.UTF-8; do
    for screen in 1024x768 1366x768 1920x1080; do
      echo "== desktop check at $screen under $locale"
      LANG="$locale" LC_ALL="$locale" KS_DESKTOP_SCREEN="$screen" \
        timeout 300 xvfb-run -a -s "-screen 0 ${screen}x24" bash "$0" "$build"
    done
  done
  echo "== desktop check passed"
  exit 0
fi

# From here on: inside one Xvfb server.
export QT_QPA_PLATFORM=xcb
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL ($KS_DESKTOP_SCREEN, $LANG): $*" >&2; exit 1; }

# Waits (at most $1 seconds) until the command after it succeeds.
wait_until() {
  local limit="$1"; shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# The id of the one visible window whose whole name is $1 (empty when there is none).
# A window that is gone gives an empty id, not a failure that would end the script unexplained.
window() { { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; } | head -n 1; }
has_window() { [ -n "$(window "$1")" ]; }
no_window() { [ -z "$(window "$1")" ]; }

# The managed windows, bottom first, as decimal ids.
stacking() {
  xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-fA-F]*' | while read -r id; do printf '%d\n' "$id"; done
}
position() { stacking | grep -n -x "$1" | cut -d: -f1; }
names() { stacking | while read -r id; do printf '%s | ' "$(xdotool getwindowname "$id")"; done; }
has_keyboard() { [ "$(xdotool getwindowfocus)" = "$1" ]; }
on_top_with_keyboard() { [ "$(stacking | tail -n 1)" = "$1" ] && has_keyboard "$1"; }

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_until 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

# Kamerit's first start in a folder without settings: the about window, then above it the
# message that the settings file is missing; Return answers it and the settings file is written;
# then the about window is answered from the keyboard too.
mkdir "$work/kamerit"
cp "$build/photo-station/kamerit" "$work/kamerit/"
(cd "$work/kamerit" && exec ./kamerit) >"$work/kamerit.log" 2>&1 &
pids+=($!)
wait_until 20 has_window 'FotavelV6.4' || fail "the main window did not appear"
wait_until 20 has_window '关于' || fail "the about window did not appear"
wait_until 20 has_window 'Fotavel' || fail "the first-start message did not appear"
main="$(window 'FotavelV6.4')"; about="$(window '关于')"; box="$(window 'Fotavel')"
wait_until 10 on_top_with_keyboard "$box" || fail "the first-start message is not on top with the keyboard: $(names)"
[ "$(position "$main")" -lt "$(position "$about")" ] || fail "the about window is not above the main window: $(names)"
xdotool key Return
wait_until 10 no_window 'Fotavel' || fail "Return did not answer the first-start message"
# The defaults are written once the message has been answered.
wait_until 10 test -f "$work/kamerit/mysetfile.ini" || fail "no settings file after the first start"
wait_until 5 has_window '关于' || fail "the about window closed with the message"
wait_until 10 on_top_with_keyboard "$about" || fail "the about window did not get the keyboard back: $(names)"
[ "$(position "$main")" -lt "$(position "$about")" ] || fail "the about window fell below the main window: $(names)"
# Tab leaves the about text for "我同意", Return presses it; the main window takes the keyboard.
xdotool key Tab Return
wait_until 10 no_window '关于' || fail "Tab and Return did not close the about window"
wait_until 10 has_keyboard "$main" || fail "the main window did not get the keyboard"
echo "first start: message above the about window, answered with Return; about closed with Tab, Return"

# Sheetwright: its window opens maximized, with the note in its caption.
mkdir "$work/registry"
KS_REGISTRY_DIR="$work/registry" "$build/sheet-printer/sheetwright" >"$work/sheetwright.log" 2>&1 &
pids+=($!)
wait_until 20 has_window 'Velmora（注：.*）' || fail "the sheet printer's window did not appear"
sheet="$(window 'Velmora（注：.*）')"
wait_until 10 sh -c "xprop -id $sheet _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT" ||
  fail "the sheet printer's window is not maximized"
echo "sheet printer: window maximized"

for pid in "${pids[@]:1}"; do kill "$pid" 2>/dev/null || true; done
wait_until 10 no_window 'FotavelV6.4' || fail "the photo station did not end"

# The windows' insides: layout, captions, keys, a batch.
(cd "$work" && "$build/tests/desktop_kamerit") || fail "desktop checks of the photo station"
(cd "$work" && "$build/tests/desktop_sheetwright") || fail "desktop checks of the sheet printer"
