#!/bin/sh
# The set-up split (tests/package/CMakeLists.txt): the README's run command installs what building
# and running need and nothing of the tests' servers, browsers, emulators and tools; the test
# command installs the rest; and the stations build without those packages.
# Usage: setup_split_test.sh SOURCE_DIR
set -eu
src=$(cd "$1" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

run=$("$src/scripts/setup.sh" --print)
all=$("$src/scripts/setup.sh" --print --test)
for heavy in postgresql chromium chromium-driver qemu-system-x86 clang libclang-rt-14-dev lintian \
             libgtest-dev libgmock-dev libbenchmark-dev nvme-cli busybox-static xvfb; do
  echo "$run" | grep -qx "$heavy" && fail "scripts/run-station.sh would install $heavy"
  echo "$all" | grep -qx "$heavy" || fail "scripts/test.sh would not install $heavy"
done
for p in $run; do
  echo "$all" | grep -qx "$p" || fail "scripts/test.sh leaves out $p, which the station needs"
done
grep -q 'scripts/setup.sh$' "$src/scripts/run-station.sh" || fail "run-station.sh does not run scripts/setup.sh alone"
grep -q 'scripts/setup.sh --test$' "$src/scripts/test.sh" || fail "test.sh does not run scripts/setup.sh --test"

# The stations' build, as run-station.sh configures a new build folder, finds none of the tests'
# packages: configuring it with them hidden succeeds.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON >"$work/configure.log" 2>&1 ||
  { tail -n 20 "$work/configure.log" >&2; fail "the stations' build needs a package of the tests"; }
grep -q 'BUILD_TESTING=OFF' "$src/scripts/run-station.sh" || fail "run-station.sh builds the tests in a new build folder"
echo "PASS"
