#!/bin/sh
# Installs what is missing, builds, and starts ミルテア in the current folder.
# Arguments are files to take into the unprocessed folder.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
exec "${ZEP_BUILD:-$top/build}/src/zep" "$@"
