#!/usr/bin/env bash
# Fresh machine to running station: install, build, start from the station folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
exec build/station/zentrova "$@"
