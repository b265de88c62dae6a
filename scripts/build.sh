#!/bin/sh
# Installs what is missing and builds into ./build (or $ZEP_BUILD).
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEP_BUILD:-$top/build}
"$top/scripts/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel
