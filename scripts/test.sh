#!/usr/bin/env bash
# Installs what is missing, builds and runs every test and the desktop check; then runs the whole
# suite once more in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

# ---- Printing through a real CUPS queue --------------------------------------------------------
# A private cupsd with one cups-pdf queue as its default printer, for both test runs below; the
# print tests reach it through CUPS_SERVER, KS_CUPS_QUEUE and KS_CUPS_PDF_DIR, and here they must
# not skip. cupsd stops when this script ends.
source scripts/cups-queue.sh
trap ks_cups_stop EXIT # also when the start fails part way
ks_cups_start
export KS_CUPS_REQUIRED=1
# ---- end of the CUPS queue ---------------------------------------------------------------------
jobs="$(nproc)"

bash scripts/build.sh build -DKS_BUILD_BENCH=ON
ctest --test-dir build --output-on-failure -j "$jobs"

# --- Desktop check: both programs under Xvfb with openbox (stacking, first layout, captions, keys) ---
bash scripts/desktop-check.sh build
# --- end of the desktop check ---

# Qt keeps some allocations until exit on purpose; leak reports would only show those.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
bash scripts/build.sh build-asan -DKS_SANITIZE=ON -DKS_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-asan --output-on-failure -j "$jobs"
