#!/usr/bin/env bash
# Builds the modeller and starts it from its program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/bin/Tavro3D
