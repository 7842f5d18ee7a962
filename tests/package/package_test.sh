#!/bin/sh
# The station's packages as a line installs them (tests/package/CMakeLists.txt).
# Usage: package_test.sh BUILD_DIR SOURCE_DIR. Exit 77: skipped (not root, or a tool missing).
#
# 1. CPack makes the packages of this build, and the same build again as a lower version.
# 2. lintian finds no error in either package.
# 3. The new package unpacked into a temporary root (dpkg-deb -x) is started from there,
#    offscreen, for one FT1 run of the demonstration configuration on the simulated bench: the
#    station seeds its data folder, writes reports, records and the advanced serial range there
#    and under the root's log folder, and nothing in its read-only station folder.
# 4. Upgrade and removal, by dpkg itself in a second temporary root (dpkg --root, no maintainer
#    scripts to run): the lower version installed, the data of step 3 in place, the new version
#    installed over it keeps the configuration with its advanced range and the logs byte for
#    byte; removal and purge leave them; the lite package installs beside the full one.
set -eu
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "the station and dpkg --root need root"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian dpkg; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup.sh installs it)"
done

work=$(mktemp -d)
station_pid=
cleanup() {
  if [ -n "$station_pid" ]; then kill "$station_pid" 2>/dev/null || true; wait "$station_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "packages"
(cd "$build" && cpack -G DEB -B "$work/new" >/dev/null)
(cd "$build" && ZENTROVA_PACKAGE_VERSION=1.0.0.0 cpack -G DEB -B "$work/old" >/dev/null)
new=$(ls "$work"/new/zentrova_*.deb)
old=$(ls "$work"/old/zentrova_*.deb)
lite=$(ls "$work"/new/zentrova-lite_*.deb 2>/dev/null || true)
dpkg-deb -f "$old" Version | grep -qx 1.0.0.0 || fail "the lower version was not packed"
dpkg-deb -f "$new" Depends | grep -q libqt5widgets5 || fail "no dependencies computed: $(dpkg-deb -f "$new" Depends)"

step "lintian"
for deb in "$new" $lite; do
  lintian --fail-on error --suppress-tags no-manual-page "$deb" || fail "lintian: $deb"
done

step "unpacked: one FT1 run"
root=$work/root
dpkg-deb -x "$new" "$root"
opt=$root/opt/zentrova
data=$root/var/lib/zentrova
logs=$root/var/log/zentrova
commands="zentrova zentrova-bench zentrova-records"
[ -e "$opt/zentrova-dashboard" ] && commands="$commands zentrova-dashboard"
for command in $commands; do
  [ "$(readlink "$root/usr/bin/$command")" = "/opt/zentrova/$command" ] && [ -x "$opt/$command" ] ||
    fail "$command is not on the PATH"
done
if [ -n "$lite" ] && dpkg-deb -c "$lite" | grep -q ' \./opt/zentrova-lite/zentrova-dashboard$'; then
  dpkg-deb -c "$lite" | grep -q ' \./usr/bin/zentrova-lite-dashboard -> /opt/zentrova-lite/zentrova-dashboard$' ||
    fail "zentrova-lite-dashboard is not on the PATH"
fi
[ -f "$root/usr/share/applications/zentrova.desktop" ] || fail "no desktop entry"
find "$root/opt" | LC_ALL=C sort >"$work/opt.before"
touch "$work/started"
export QT_QPA_PLATFORM=offscreen
export ZENTROVA_REGISTRY="$root/etc/zentrova/registry.ini"
unset ZENTROVA_BENCH
"$opt/zentrova-bench" scale 0 >/dev/null || fail "zentrova-bench scale 0"
[ -f "$data/bench.json" ] || fail "the bench was not made in the data folder"
"$opt/zentrova" /auto >"$work/station.log" 2>&1 &
station_pid=$!
AUTO_TIMEOUT=60 sh "$src/docs/examples/auto_controller.sh" "$data" 1 || fail "auto cycle: $(cat "$work/station.log")"
grep -q '^sn_begin = 00000009' "$data/Demo_Corvin.ini" || fail "serial range not advanced: $(grep sn_begin "$data/Demo_Corvin.ini")"
ls "$logs"/MP_Report/* >/dev/null 2>&1 || fail "no report under $logs/MP_Report"
tries=0
until "$opt/zentrova-records" yield --today --by state --csv 2>/dev/null | grep -q '^FT1-Do RDT,8,8,0'; do
  tries=$((tries + 1))
  [ $tries -lt 50 ] || fail "records: $("$opt/zentrova-records" yield --today --by state --csv 2>&1)"
  sleep 0.2
done
kill "$station_pid"; wait "$station_pid" 2>/dev/null || true; station_pid=
find "$root/opt" | LC_ALL=C sort >"$work/opt.after"
cmp -s "$work/opt.before" "$work/opt.after" || fail "the station wrote into its station folder: $(diff "$work/opt.before" "$work/opt.after")"
[ -z "$(find "$root/opt" -newer "$work/started")" ] || fail "files changed under /opt: $(find "$root/opt" -newer "$work/started")"

step "upgrade and removal"
top=$work/dpkg
mkdir -p "$top/var/lib/dpkg/info" "$top/var/lib/dpkg/updates"
: >"$top/var/lib/dpkg/status"
pkg() { dpkg --root="$top" --force-depends --force-script-chrootless "$@" >>"$work/dpkg.log" 2>&1 || fail "dpkg $*: $(tail -5 "$work/dpkg.log")"; }
pkg -i "$old"
mkdir -p "$top/var/lib" "$top/var/log"
cp -a "$data" "$top/var/lib/zentrova"
cp -a "$logs" "$top/var/log/zentrova"
(cd "$top" && find var/lib/zentrova var/log/zentrova -type f -exec md5sum {} + | LC_ALL=C sort) >"$work/data.before"
pkg -i "$new"
dpkg --root="$top" -s zentrova | grep -qx "Version: $(dpkg-deb -f "$new" Version)" || fail "not upgraded"
[ -n "$lite" ] && pkg -i "$lite"
same() { (cd "$top" && find var/lib/zentrova var/log/zentrova -type f -exec md5sum {} + | LC_ALL=C sort) | cmp -s - "$work/data.before"; }
same || fail "the upgrade changed the station's data"
if dpkg --root="$top" -S /var/lib/zentrova >/dev/null 2>&1; then fail "the package owns the data folder"; fi
pkg -r zentrova
[ ! -e "$top/opt/zentrova/zentrova" ] || fail "removal left the program"
same || fail "removal changed the station's data"
pkg -P zentrova
same || fail "purge changed the station's data"
echo "packaging: all checks passed"
