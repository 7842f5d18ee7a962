#!/usr/bin/env bash
# Fresh machine to running station: install what building and running need, build the station
# (not the tests), start it from the station folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# A new build folder leaves the tests out (they need the packages scripts/test.sh installs); one
# that scripts/test.sh configured keeps them.
testing=()
[ -f build/CMakeCache.txt ] || testing=(-DBUILD_TESTING=OFF)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${testing[@]}"
cmake --build build
exec build/station/zentrova "$@"
