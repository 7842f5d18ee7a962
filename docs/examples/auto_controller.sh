#!/bin/sh
# An example controller for the station's auto mode. It runs CYCLES production cycles through
# Auto.dat in the station folder, handing over the barcodes given on the command line (needed
# only when the station runs with "/barcode:1"), and waits for each cycle's end.
#
# Usage: auto_controller.sh STATION_FOLDER [CYCLES [BARCODE_PORT0 ... BARCODE_PORT7]]
# AUTO_TIMEOUT (seconds, default 600) bounds every wait; exit status 2 when a wait runs out.
set -eu

folder=$1
cycles=${2:-1}
[ $# -ge 2 ] && shift 2 || shift $#
file="$folder/Auto.dat"
timeout=${AUTO_TIMEOUT:-600}

# [AutoMode] Status as the station wrote it: the key in any case, CR LF or LF line ends.
status() {
    [ -f "$file" ] || return 0
    tr -d '\r' <"$file" | awk '
        /^\[.*\]$/ { in_section = ($0 == "[AutoMode]"); next }
        in_section {
            i = index($0, "=")
            if (i == 0) next
            key = tolower(substr($0, 1, i - 1)); gsub(/^[ \t]+|[ \t]+$/, "", key)
            if (key != "status") next
            value = substr($0, i + 1); gsub(/^[ \t]+|[ \t]+$/, "", value); gsub(/%%/, "%", value)
            print value; exit
        }'
}

# Waits until Status is $1 (ignoring case).
wait_for() {
    ticks=0
    while :; do
        now=$(status | tr '[:lower:]' '[:upper:]')
        [ "$now" = "$1" ] && return 0
        if [ "$ticks" -ge $((timeout * 5)) ]; then
            echo "auto_controller: no Status $1 after ${timeout}s (Status is '$now')" >&2
            exit 2
        fi
        sleep 0.2
        ticks=$((ticks + 1))
    done
}

# Writes Status START and the barcodes as a whole new file: written beside Auto.dat, flushed, then
# renamed over it, so the station never reads half of it. A '%' in a barcode is stored doubled.
write_start() {
    tmp="$folder/.Auto.dat.$$"
    {
        printf '[AutoMode]\r\nstatus = START\r\n\r\n'
        if [ $# -gt 0 ]; then
            printf '[Barcode]\r\n'
            port=0
            for code in "$@"; do
                printf 'port%d = %s\r\n' "$port" "$(printf '%s' "$code" | sed 's/%/%%/g')"
                port=$((port + 1))
            done
            printf '\r\n'
        fi
    } >"$tmp"
    sync "$tmp" 2>/dev/null || sync
    mv -f "$tmp" "$file"
}

cycle=1
while [ "$cycle" -le "$cycles" ]; do
    wait_for END          # the station is idle: set up, or the last cycle is over
    write_start "$@"
    echo "auto_controller: cycle $cycle started"
    wait_for END          # RUNNING while it runs; END when it is over or could not run
    echo "auto_controller: cycle $cycle ended; results are in the production reports"
    cycle=$((cycle + 1))
done
