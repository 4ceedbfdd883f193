#!/usr/bin/env bash
# The log's lock cannot be made (its file name holds a slash): the worker opens the log in its
# first cycle and the failure reaches the user as a Warning balloon, never as a box shown from
# the worker, which crashed the program now and then. Ten runs, each one ended by SIGTERM with
# status 0.
# Usage: gui-log-lock.sh SORVANE_BINARY SCREENSHOT_DIR
. "$(dirname "$0")/desktop.sh"

start_x_server
start_session_bus
start_tray_host

write_config 1
sed -i 's|^LogFileName=.*|LogFileName=sub/m.log|' "$work/sorvane.ini"

for run in $(seq 1 10); do
    start_sorvane "$work/sorvane.ini"
    wait_until 30 find_icon || fail "run $run: the icon never appeared in the tray"
    wait_until 15 balloon_window || fail "run $run: the log's lock failure raised no balloon"
    window_named Sorvane >/dev/null && fail "run $run: a message box was shown"
    is_running "$sorvane_pid" || fail "run $run: the program ended"
    kill -TERM "$sorvane_pid"
    exit_status "$sorvane_pid" 15
    [ "$status" = 0 ] || fail "run $run: exit status $status after SIGTERM"
done
[ -e "$work/log/sub" ] && fail "a folder was made for the log's name"
echo "gui-log-lock: passed" >&2
