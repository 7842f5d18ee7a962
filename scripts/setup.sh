#!/usr/bin/env bash
# Installs the Debian packages the station needs. Safe to run again: apt-get only installs what is
# missing.
#   scripts/setup.sh            what building and running the station need (scripts/run-station.sh)
#   scripts/setup.sh --test     that and what the tests, sanitizer and fuzz runs need: the
#                               PostgreSQL server, Chromium, QEMU, clang, lintian, ... (scripts/test.sh)
#   --print                     lists the packages instead of installing them
set -euo pipefail
# Build and run: compiler and build tools, Qt with its SQL drivers (SQLite for a station's records,
# PostgreSQL's client for a line's), charts, JSON, the dashboard's HTTP library, libnvme, a font.
run_pkgs=(build-essential cmake ninja-build pkg-config dpkg-dev
          qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5charts5-dev
          libqt5sql5-sqlite libqt5sql5-psql libpq-dev
          nlohmann-json3-dev libcpp-httplib-dev libnvme-dev
          fonts-dejavu-core)
# Tests and benchmarks: Google Test and Benchmark, a PostgreSQL server the ledger tests start,
# headless Chromium for the dashboard page, lintian for the packages, nvme-cli and a QEMU guest for
# real NVMe disks, Xvfb for the station on a real X display, clang with libFuzzer.
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
           postgresql chromium chromium-driver lintian
           nvme-cli qemu-system-x86 busybox-static e2fsprogs cpio xvfb
           clang libclang-rt-14-dev)

pkgs=("${run_pkgs[@]}")
print=0
for arg in "$@"; do
  case $arg in
    --test) pkgs+=("${test_pkgs[@]}") ;;
    --print) print=1 ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "setup.sh: unknown option $arg (--test, --print)" >&2; exit 2 ;;
  esac
done
if [ "$print" = 1 ]; then
  printf '%s\n' "${pkgs[@]}"
  exit 0
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
