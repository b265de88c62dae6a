#!/bin/sh
# Fails when a C++ source differs from what clang-format (settings in .clang-format) makes of it.
# Reformat with: find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format -i
set -e
cd "$(dirname "$0")/.."
find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror
