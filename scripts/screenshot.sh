#!/usr/bin/env bash
# Builds the modeller, starts its windows under Xvfb exactly as the program
# does and writes a PNG of the main window.
#   bash scripts/screenshot.sh [FILE.png] [--scale 1.5] [--show PanelPaint,PanelTexture] [--paint]
# --scale 1.5 draws the window as on a 144 dpi screen; --show opens hidden
# floating panels (by control name) before the picture is taken; --paint
# paints a sample stroke on the texture editor and one over the model.
set -euo pipefail
cd "$(dirname "$0")/.."
out=screenshot.png
scale=1
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --scale) scale="$2"; shift 2 ;;
    --show) extra+=(--show "$2"); shift 2 ;;
    --paint) extra+=(--paint); shift ;;
    *.png) out="$1"; shift ;;
    *) echo "usage: $0 [FILE.png] [--scale N] [--show PANEL,...] [--paint]" >&2; exit 2 ;;
  esac
done
bash scripts/build.sh
width=$(awk -v s="$scale" 'BEGIN { printf "%d", 1600 * s }')
height=$(awk -v s="$scale" 'BEGIN { printf "%d", 900 * s }')
QT_SCALE_FACTOR="$scale" xvfb-run -a -s "-screen 0 ${width}x${height}x24" \
  build/tool-bin/tavro_screenshot --out "$out" --program-folder build/bin/ "${extra[@]}"
