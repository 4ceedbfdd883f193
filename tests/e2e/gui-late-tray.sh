#!/usr/bin/env bash
# End-to-end test under Xvfb of a tray that comes after the program, goes and comes back.
#   1. No tray at start: the window stays on screen at its first size, wide enough for every
#      column of a 90-character event.
#   2. trayer started after the program: the icon appears within 2 seconds, the window goes to
#      it, a warning raises a balloon, and minimising hides the window to the icon. trayer
#      killed while the window is hidden: the window comes back; trayer started again: the icon
#      returns.
#   3. A StatusNotifierWatcher and host that register after the program: the icon is
#      registered, the next warning arrives as a desktop notification, the host's request for
#      the menu opens it, activation hides the window; the watcher gone, the window comes back;
#      the watcher back, so is the icon.
# Usage: gui-late-tray.sh SORVANE_BINARY SCREENSHOT_DIR
. "$(dirname "$0")/desktop.sh"

start_x_server
start_session_bus

# A missing source folder gives a warning at every scan. Its name is relative, taken from the
# folder the program starts in, and as long as makes the warning 90 characters.
source_name=gone/abcdefghijklmnopq
warning="The source path \"$source_name\" is not accessible! I will try again in 1 seconds."
reason="Reason: No such file or directory (opening the folder)"
[ ${#warning} = 90 ] || fail "the warning is ${#warning} characters, not 90"
write_config 1
sed -i "s|^SourcePath=.*|SourcePath=$source_name|" "$work/sorvane.ini"
cd "$work"

# The seconds, to a tenth, from a start time to now.
seconds_since() { awk -v us="$(($(now_us) - $1))" 'BEGIN { printf "%.1f", us / 1000000 }'; }

# within_two_seconds WHAT COMMAND...: the command succeeds within 2 seconds from now (3, with
# slack for a loaded machine); the time it took is printed.
within_two_seconds() {
    local what=$1 started
    started=$(now_us)
    shift
    wait_until 3 "$@" || fail "$what: not within 2 seconds"
    echo "gui-late-tray: $what after $(seconds_since "$started") s" >&2
}

# The program on screen for want of a tray, its first warning written.
start_without_tray() {
    start_sorvane "$work/sorvane.ini"
    wait_until 30 main_window_visible || fail "no window without a tray"
    wait_until 15 log_has "$warning" || fail "no warning for the missing source folder"
}

# === 1. no tray: the window on screen at its first size ====================================
start_without_tray
frame=$(main_window_visible)
eval "$(xdotool getwindowgeometry --shell "$frame")"
[ "$WIDTH" -ge 900 ] && [ "$HEIGHT" -ge 420 ] || fail "the first size is ${WIDTH}x$HEIGHT"
[ "$WIDTH" -le 1024 ] && [ "$HEIGHT" -le 768 ] || fail "${WIDTH}x$HEIGHT exceeds the screen"
sleep 0.3  # lets the table draw; nothing is asserted on it
save_window "$frame" first-size
echo "gui-late-tray: first size ${WIDTH}x$HEIGHT" >&2

# === 2. trayer after the program ===========================================================
start_tray_host
within_two_seconds "icon in the tray that came" find_icon
icon=$(find_icon)
wait_until 10 main_window_hidden || fail "the window did not go to the tray that came"
mouse_away
wait_until 15 balloon_window || fail "no balloon on the tray that came"
save_area "$tray_corner" late-tray-balloon

tray_menu w
wait_until 10 main_window_visible || fail "\"Show &Window\" did not show the window"
iconify "$(main_window_visible)"
wait_until 10 main_window_hidden || fail "minimising did not hide the window to the icon"

stop "$trayer_pid"
wait_until 10 main_window_visible || fail "the window stayed hidden when the tray went"
start_tray_host
within_two_seconds "icon back in the tray started again" find_icon
wait_until 10 main_window_hidden || fail "the window did not go back to the tray"
save_area "$tray_corner" tray-restarted
kill -TERM "$sorvane_pid"
expect_shutdown SIGTERM
stop "$trayer_pid"

# === 3. a StatusNotifierItem host after the program ========================================
# A call to a name nobody owns is not routed, and so not seen: a notification daemon answers.
dunst 2>"$work/dunst.log" &
pids+=($!)
wait_until 30 bus_has_name org.freedesktop.Notifications || fail "dunst did not come up"
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
    >"$work/monitor.log" 2>&1 &
monitor_pid=$!
pids+=($monitor_pid)
wait_until 10 grep -q NameAcquired "$work/monitor.log" || fail "dbus-monitor did not start"
notified() { notifications_at_least 1; }

: >"$log_file"
start_without_tray
[ "$(notification_count)" = 0 ] || fail "a notification without a host"

start_status_notifier_host
within_two_seconds "icon registered with the host that came" registered_item
item=$(registered_item)
wait_until 10 main_window_hidden || fail "the window did not go to the host that came"
wait_until 15 notified || fail "the next warning was no notification"
notifications_in "$work/monitor.log" | cut -f4 | grep -q -x -F "\"$(markup "$warning")\\n$reason\"" ||
    fail "the notification does not carry the warning and its reason"
# The host asks for the menu where the user clicked; the program draws it there.
bus_call --dest="$item" /StatusNotifierItem org.kde.StatusNotifierItem.ContextMenu \
    int32:900 int32:40 >/dev/null
wait_until 10 open_menu || fail "the host's request opened no menu"
save_area "$tray_corner" status-notifier-menu
pick w
wait_until 10 main_window_visible || fail "\"Show &Window\" did not show the window"
bus_call --dest="$item" /StatusNotifierItem org.kde.StatusNotifierItem.Activate int32:0 int32:0 >/dev/null
wait_until 10 main_window_hidden || fail "activation did not hide the window"

stop "$watcher_pid"
wait_until 10 main_window_visible || fail "the window stayed hidden when the host went"
start_status_notifier_host
within_two_seconds "icon registered again with the host started again" registered_item
wait_until 10 main_window_hidden || fail "the window did not go back to the host"

kill -TERM "$sorvane_pid"
expect_shutdown SIGTERM
echo "gui-late-tray: passed" >&2
