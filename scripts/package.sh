#!/usr/bin/env bash
# Builds the station's Debian packages with CPack: zentrova_<version>_amd64.deb and, with the
# lite edition, zentrova-lite_<version>_amd64.deb, into build/packages/ (or OUT).
# Usage: scripts/package.sh [BUILD_DIR [OUT]]
# ZENTROVA_PACKAGE_VERSION=<version> packs the same build under another version.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$build/packages}
if [ ! -f "$build/CMakeCache.txt" ]; then
  scripts/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
fi
cmake --build "$build"
mkdir -p "$out"
out=$(cd "$out" && pwd)
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
