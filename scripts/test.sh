#!/usr/bin/env bash
# Builds everything and runs every test headless: unit and GL tests (EGL),
# window tests under an Xvfb of their own, then a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
jobs=$(nproc)

# The window tests' X server.  Xvfb picks a free display itself (-displayfd)
# and names it once it accepts connections, so test runs started side by side
# (other users' included) never pick the same display, as "xvfb-run -a" can;
# a cookie keeps other users' programs off it.
xdir=$(mktemp -d "${TMPDIR:-/tmp}/tavro-xvfb-XXXXXX")
xpid=
cleanup() {
  if [ -n "$xpid" ]; then
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
  fi
  rm -rf "$xdir"
}
trap cleanup EXIT
export XAUTHORITY="$xdir/Xauthority"
touch "$XAUTHORITY"
cookie=$(mcookie)
xauth -q add :0 . "$cookie"  # the server takes the cookie whatever display it gets
Xvfb -displayfd 3 -nolisten tcp -auth "$XAUTHORITY" -screen 0 1920x1080x24 \
  3>"$xdir/display" 2>"$xdir/Xvfb.log" &
xpid=$!
until [ -s "$xdir/display" ]; do
  kill -0 "$xpid" 2>/dev/null || { echo "test: Xvfb did not start"; cat "$xdir/Xvfb.log"; exit 1; }
  sleep 0.05
done
export DISPLAY=":$(head -n 1 "$xdir/display")"
xauth -q add "$DISPLAY" . "$cookie"

ctest --test-dir build --output-on-failure --timeout 600 -j "$jobs"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-10}"
