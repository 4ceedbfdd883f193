#!/usr/bin/env bash
# The menu entry's start, sorvane-desktop --choose, on a real X server: the chooser lists the job of
# the configuration folder; Return starts it (Start is the default button), the chooser goes,
# the icon comes and the file moves; SIGTERM ends it with 0. A second start cancelled with
# Escape ends with 0 and moves nothing. Without a desktop, --choose is refused as a bad command
# line.
# Usage: gui-choose.sh SORVANE_BINARY SCREENSHOT_DIR
. "$(dirname "$0")/desktop.sh"

chooser_title="Choose a Job - Sorvane"
moved() { [ -e "$work/out/a.txt" ] && [ ! -e "$work/source/a.txt" ]; }

refused=0
errors=$(DISPLAY= WAYLAND_DISPLAY= timeout 30 "$binary" --choose 2>&1 >/dev/null) || refused=$?
[ "$refused" = 2 ] || fail "--choose without a desktop ended with $refused"
[[ $errors == "Sorvane: --choose needs a desktop: neither DISPLAY nor WAYLAND_DISPLAY is set."* ]] ||
    fail "--choose without a desktop said: $errors"

start_x_server
start_session_bus
start_tray_host

write_config 1
mkdir -p "$XDG_CONFIG_HOME/sorvane"
mv "$work/sorvane.ini" "$XDG_CONFIG_HOME/sorvane/scan.ini"
echo a >"$work/source/a.txt"

start_sorvane --choose
wait_until 30 window_named "$chooser_title" || fail "the chooser never appeared"
chooser=$(window_named "$chooser_title")
save_window "$chooser" chooser-x11
moved && fail "a file moved before Start"
type_keys "$chooser" Return
wait_until 15 window_gone "$chooser_title" || fail "the chooser stayed after Start"
wait_until 30 find_icon || fail "the icon never appeared in the tray"
wait_until 15 moved || fail "the chosen job moved no file"
kill -TERM "$sorvane_pid"
exit_status "$sorvane_pid" 15
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"

echo b >"$work/source/b.txt"
start_sorvane --choose
wait_until 30 window_named "$chooser_title" || fail "the chooser never appeared again"
type_keys "$(window_named "$chooser_title")" Escape
exit_status "$sorvane_pid" 15
[ "$status" = 0 ] || fail "exit status $status after Cancel"
[ -e "$work/source/b.txt" ] || fail "a cancelled chooser moved a file"
echo "gui-choose: passed" >&2
