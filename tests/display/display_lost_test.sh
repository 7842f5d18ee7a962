#!/bin/sh
# The station on a real X display (Xvfb) that goes away during an auto-mode run: the station ends
# as its close does (no crash): the run's disks hand in their results and reports, the selections
# are stored, Auto.dat is removed, and the process exits with Qt's code for a lost display (1).
# Usage: display_lost_test.sh STATION_DIR. Exit 77: skipped (not root, or no Xvfb).
set -eu
skip() { echo "SKIPPED: $*"; exit 77; }
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/station.err" ] && tail -n 30 "$work/station.err" >&2
  [ -f "$work/registry.ini" ] && cat "$work/registry.ini" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || skip "the station needs root"
command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed (scripts/setup.sh --test installs xvfb)"

work=$(mktemp -d)
xvfb_pid=
station_pid=
cleanup() {
  for pid in $station_pid $xvfb_pid; do kill -9 "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A copy of the station folder as built, logging beside itself, on its own registry store.
cp -a "$1" "$work/station"
st=$work/station
sed -i 's/^log_folder = .*$/log_folder = Current-Path\r/' "$st/Demo_Corvin.ini"
export ZENTROVA_REGISTRY="$work/registry.ini"
export ZENTROVA_BENCH="$st/Resource/bench.json"
"$st/zentrova-bench" reset >/dev/null
# FT1 of the eight disks takes a few seconds: long enough to lose the display in the middle.
"$st/zentrova-bench" scale 0.3 >/dev/null

# wait_for SECONDS COMMAND...: polls every 0.1 s.
wait_for() {
  limit=$(( $1 * 10 )); shift
  i=0
  while ! "$@" 2>/dev/null; do
    i=$((i + 1)); [ "$i" -lt "$limit" ] || return 1
    sleep 0.1
  done
}

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb

"$st/zentrova" /auto >"$work/station.out" 2>"$work/station.err" &
station_pid=$!
wait_for 60 grep -qi 'status *= *END' "$st/Auto.dat" || fail "the station did not start in auto mode"
printf '[AutoMode]\r\nStatus = START\r\n' >"$st/Auto.dat"
wait_for 30 grep -qi 'status *= *RUNNING' "$st/Auto.dat" || fail "the cycle did not start"
sleep 1
running=$(find "$st/Zentrova_Log" -name '*.ini' -path '*MP_Report*' 2>/dev/null | wc -l)

kill -9 "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
i=0
while kill -0 "$station_pid" 2>/dev/null; do
  i=$((i + 1)); [ "$i" -lt 900 ] || fail "the station did not end within 90 s of losing its display"
  sleep 0.1
done
set +e
wait "$station_pid"
code=$?
set -e
station_pid=
[ "$code" -eq 1 ] || fail "the station ended with $code (1 expected; 139 is a crash)"
[ ! -e "$st/Auto.dat" ] || fail "Auto.dat was left behind"
grep -qi '^iState = ' "$ZENTROVA_REGISTRY" || fail "the selections were not stored"
reports=$(find "$st/Zentrova_Log" -name '*.ini' 2>/dev/null | wc -l)
[ "$reports" -ge 8 ] || fail "$reports disk reports after the run ($running when the display went; 8 expected)"
echo "PASS: exit $code, $reports reports, Auto.dat removed"
