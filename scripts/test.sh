#!/usr/bin/env bash
# Installs what is missing, builds and runs every test and the desktop check; then runs the whole
# suite once more in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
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
