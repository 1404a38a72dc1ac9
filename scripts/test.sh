#!/usr/bin/env bash
# Installs what is missing, builds and runs every test and the desktop check; then runs the whole
# suite once more in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
#
# Usage: scripts/test.sh [--no-install] [--no-desktop] [--no-asan]
#   --no-install  do not look for missing packages (they must be there)
#   --no-desktop  leave out the desktop check under Xvfb
#   --no-asan     leave out the sanitizer build and its run
# Any user may run it once the packages are there. The tests that print through a real CUPS
# queue need root (the queue's cupsd runs as root): as another user they are skipped, and said so.
set -euo pipefail
cd "$(dirname "$0")/.."
install=1 desktop=1 asan=1
for arg in "$@"; do
  case "$arg" in
    --no-install) install=0 ;;
    --no-desktop) desktop=0 ;;
    --no-asan) asan=0 ;;
    *) echo "usage: $0 [--no-install] [--no-desktop] [--no-asan]" >&2; exit 2 ;;
  esac
done
if [ "$install" = 1 ]; then bash scripts/install-deps.sh; fi
export QT_QPA_PLATFORM=offscreen

# ---- Printing through a real CUPS queue --------------------------------------------------------
# A private cupsd with one cups-pdf queue as its default printer, for both test runs below; the
# print tests reach it through CUPS_SERVER, KS_CUPS_QUEUE and KS_CUPS_PDF_DIR, and here they must
# not skip. cupsd stops when this script ends.
if [ "$(id -u)" -eq 0 ]; then
  source scripts/cups-queue.sh
  trap ks_cups_stop EXIT # also when the start fails part way
  ks_cups_start
  export KS_CUPS_REQUIRED=1
else
  echo "打印队列：不是 root，经真实 CUPS 队列打印的测试跳过"
fi
# ---- end of the CUPS queue ---------------------------------------------------------------------
jobs="$(nproc)"

bash scripts/build.sh build -DKS_BUILD_BENCH=ON -DKS_WERROR=ON
ctest --test-dir build --output-on-failure -j "$jobs"

# --- Desktop check: both programs under Xvfb with openbox (stacking, first layout, captions, keys) ---
if [ "$desktop" = 1 ]; then bash scripts/desktop-check.sh build; fi
# --- end of the desktop check ---

if [ "$asan" = 1 ]; then
  # Qt keeps some allocations until exit on purpose; leak reports would only show those.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  bash scripts/build.sh build-asan -DKS_SANITIZE=ON -DKS_BUILD_BENCH=OFF -DKS_WERROR=ON -DCMAKE_BUILD_TYPE=Debug
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi
