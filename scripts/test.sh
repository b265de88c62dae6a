#!/bin/sh
# Installs what is missing, builds, and runs every test through CTest (headless).
#   ./scripts/test.sh             builds into ./build (or $ZEP_BUILD)
#   ./scripts/test.sh --sanitize  builds with AddressSanitizer and UndefinedBehaviorSanitizer
#                                 into ./build-asan (or $ZEP_BUILD_ASAN) and runs the tests there
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
case "$1" in
--sanitize)
    export ZEP_BUILD="${ZEP_BUILD_ASAN:-$top/build-asan}"
    export ZEP_CMAKE_ARGS="-DZEP_SANITIZE=ON -DZEP_BUILD_BENCH=OFF"
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    ;;
"") ;;
*)
    echo "usage: $0 [--sanitize]" >&2
    exit 2
    ;;
esac
build=${ZEP_BUILD:-$top/build}
"$top/scripts/setup.sh"
# The layout of the sources is checked once, with the plain run.
[ "$1" = "--sanitize" ] || "$top/scripts/check-format.sh"
"$top/scripts/build.sh"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600
