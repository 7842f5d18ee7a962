#!/usr/bin/env bash
# Installs the Debian packages the station needs to build, run and test.
# Safe to run again: apt-get only installs what is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config
      qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
      libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
      libqt5sql5-sqlite libqt5sql5-psql libqt5charts5-dev postgresql libpq-dev
      clang libclang-rt-14-dev
      fonts-dejavu-core
      libcpp-httplib-dev libsqlite3-dev chromium chromium-driver
      dpkg-dev lintian
      libnvme-dev nvme-cli qemu-system-x86 busybox-static e2fsprogs cpio)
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
