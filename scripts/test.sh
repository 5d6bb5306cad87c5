#!/usr/bin/env bash
# Builds everything and runs every test headless: unit and GL tests (EGL),
# window tests under Xvfb, then a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
jobs=$(nproc)
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir build --output-on-failure --timeout 600 -j "$jobs"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-10}"
