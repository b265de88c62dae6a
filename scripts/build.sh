#!/bin/sh
# Installs what is missing and builds into ./build (or $ZEP_BUILD). $ZEP_CMAKE_ARGS adds
# options to the configuration (scripts/test.sh --sanitize uses it).
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEP_BUILD:-$top/build}
"$top/scripts/setup.sh"
# shellcheck disable=SC2086
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $ZEP_CMAKE_ARGS >/dev/null
cmake --build "$build" --parallel
