#!/bin/sh
# Installs what ミルテア needs to build and run on Debian 12, when it is missing.
set -e
pkgs="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools \
libsqlite3-dev sqlite3 postgresql postgresql-contrib libpq-dev libssl-dev fonts-noto-cjk qt6-translations-l10n xvfb xauth imagemagick clang-format \
libpoppler-qt6-dev poppler-utils libtesseract-dev tesseract-ocr-jpn tesseract-ocr-eng tesseract-ocr-osd qpdf \
qt6-image-formats-plugins openbox xdotool zlib1g-dev libzip-dev unzip"
missing=""
for p in $pkgs; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
