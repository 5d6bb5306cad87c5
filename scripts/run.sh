#!/usr/bin/env bash
# Installs what is missing, builds the modeller and the data files it reads
# (not the tests, benchmarks or the installer) and starts it from its
# program folder.  build/ is configured as scripts/build.sh configures it,
# so the test command builds the rest into the same folder.
set -euo pipefail
cd "$(dirname "$0")/.."
# note: the modeller draws through Qt's X11 platform (a Wayland desktop
# offers it through XWayland, which sets DISPLAY).
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display: Tavro3D needs an X11 display (DISPLAY is not set)" >&2
  exit 1
fi
bash scripts/setup.sh
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target Tavro3D
exec build/bin/Tavro3D
