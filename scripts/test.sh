#!/bin/sh
# Installs what is missing, builds, and runs every test through CTest (headless).
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEP_BUILD:-$top/build}
"$top/scripts/build.sh"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600
