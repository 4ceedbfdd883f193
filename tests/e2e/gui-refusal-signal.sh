#!/usr/bin/env bash
# SIGTERM and SIGINT while the refusal of a configuration is on screen: the box closes and the
# program ends at once, with the refusal's exit status 1, as if the box had been answered.
# Usage: gui-refusal-signal.sh SORVANE_BINARY SCREENSHOT_DIR
. "$(dirname "$0")/desktop.sh"

start_x_server
start_session_bus
start_tray_host

refusal="A valid WildCard must be specified in the [General] section of the configuration file. Note *.* is NOT a valid wildcard."
write_config 1
sed -i '/^WildCard=/d' "$work/sorvane.ini"

for signal in TERM INT; do
    start_sorvane "$work/sorvane.ini"
    wait_until 30 window_named Sorvane || fail "no refusal box appeared"
    kill "-$signal" "$sorvane_pid"
    exit_status "$sorvane_pid" 10
    [ "$status" = 1 ] || fail "exit status $status after SIG$signal with the refusal on screen"
    grep -q -F "Sorvane: $refusal" "$work/sorvane.err" || fail "the refusal was not the missing wildcard's"
done
echo "gui-refusal-signal: passed" >&2
