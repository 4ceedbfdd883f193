#!/usr/bin/env bash
# End-to-end test of the program's windows under Xvfb.
#   1. A classic (XEmbed) tray, trayer: the icon appears, a right-click opens the menu,
#      "Show &Window" and double-clicks show and hide the window, "&About..." opens the About
#      box, a missing source folder raises Qt's own balloon, "&Shutdown" asks, No keeps the
#      program, Yes ends it with status 0, "Sorvane shutdown" in the log and the icon gone.
#   2. A StatusNotifierItem watcher with a registered host and a notification daemon on the
#      bus: the warning arrives as a desktop notification titled "Warning", its reason on a line
#      of its own, the next one
#      replaces it, activation shows the window, and SIGTERM shuts down without asking.
# Usage: gui-e2e.sh SORVANE_BINARY SCREENSHOT_DIR
. "$(dirname "$0")/desktop.sh"

start_x_server
start_session_bus
start_tray_host

write_config 1
warning="The source path \"$work/source\" is not accessible! I will try again in 1 seconds."

# === 1. classic tray ========================================================================
start_sorvane "$work/sorvane.ini"
wait_until 30 find_icon || fail "the icon never appeared in the tray"
icon=$(find_icon)
wait_until 10 main_window_hidden || fail "the window is visible after start-up"

tray_menu w tray-menu
wait_until 10 main_window_visible || fail "\"Show &Window\" did not show the window"
sleep 0.3  # lets the table draw; nothing is asserted on it
save_window "$(main_window_visible)" main-window

double_click_icon
wait_until 10 main_window_hidden || fail "a double-click did not hide the window"
double_click_icon
wait_until 10 main_window_visible || fail "a double-click did not show the window"

tray_menu a
check_about_box about-box-from-tray

rmdir "$work/source"
wait_until 15 balloon_window || fail "the missing source folder raised no balloon"
save_area "$tray_corner" balloon
log_has "$warning" || fail "the warning is not in the log"
mkdir "$work/source"

# "&Shutdown" shares its access key with "Open &Source Folder": S selects it, Return chooses it.
tray_menu "s Return"
answer_question n
is_running "$sorvane_pid" || fail "No ended the program"
main_window_visible >/dev/null || fail "No changed the window"

tray_menu "s Return"
answer_question Return
expect_shutdown Yes
xwininfo -root -tree | grep -q '"sorvane"' && fail "a window of the program is left"
save_area "$tray_corner" tray-after-shutdown
stop "$trayer_pid"

# === 2. StatusNotifierItem host and desktop notifications ===================================
start_status_notifier_host
dunst 2>"$work/dunst.log" &
pids+=($!)
wait_until 30 bus_has_name org.freedesktop.Notifications || fail "dunst did not come up"
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
    "type='method_return',sender='org.freedesktop.Notifications'" >"$work/monitor.log" 2>&1 &
monitor_pid=$!
pids+=($monitor_pid)
wait_until 10 grep -q NameAcquired "$work/monitor.log" || fail "dbus-monitor did not start"

notify_calls() { [ "$(grep -c 'member=Notify' "$work/monitor.log")" -ge "$1" ]; }

rmdir "$work/source"
: >"$log_file"
start_sorvane "$work/sorvane.ini"
wait_until 30 notify_calls 2 || fail "fewer than two desktop notifications"
save_area 1024x300+0+0 desktop-notification
stop "$monitor_pid"

# Each Notify call: the id it replaces, the id its reply gives, its title and its text.
awk '
    /^method call/ && /member=Notify/ { match($0, /serial=[0-9]+/); serial = substr($0, RSTART + 7, RLENGTH - 7); field = 0; call = 1; next }
    /^method return/ { match($0, /reply_serial=[0-9]+/); reply = substr($0, RSTART + 13, RLENGTH - 13); call = 0; ret = 1; next }
    /^(method|signal|error)/ { call = 0; ret = 0; next }
    call && /^   [a-z]/ { field++
        value = $0; sub(/^   [a-z0-9]+ /, "", value)
        if (field == 2) replaces[serial] = value
        if (field == 4) title[serial] = value
        if (field == 5) { text[serial] = value; order[++n] = serial } }
    ret && /^   uint32/ { id[reply] = $2; ret = 0 }
    END { for (i = 1; i <= n; i++) { s = order[i]; printf "%s\t%s\t%s\t%s\n", replaces[s], id[s], title[s], text[s] } }
' "$work/monitor.log" >"$work/notifications"

first=$(sed -n 1p "$work/notifications")
second=$(sed -n 2p "$work/notifications")
[ "$(cut -f3 <<<"$first")" = '"Warning"' ] || fail "the notification is not titled \"Warning\": $first"
# The monitor shows the text's second line, the reason, on a line of its own.
[ "$(cut -f4 <<<"$first")" = "\"$warning" ] || fail "the notification does not carry the warning: $first"
grep -q -F 'Reason: No such file or directory (opening the folder)"' "$work/monitor.log" ||
    fail "the notification does not carry the reason"
[ "$(cut -f1 <<<"$first")" = 0 ] || fail "the first notification replaces another: $first"
[ -n "$(cut -f2 <<<"$first")" ] && [ "$(cut -f1 <<<"$second")" = "$(cut -f2 <<<"$first")" ] ||
    fail "the second notification does not replace the first: $first / $second"
[ "$(timeout 10 dunstctl count displayed)" -le 1 ] || fail "notifications pile up on the desktop"

# The watcher knows the item by the bus name it registered with.
item=$(registered_item) || fail "the icon is not on the bus"
main_window_hidden || fail "the window is visible after start-up"
bus_call --dest="$item" /StatusNotifierItem org.kde.StatusNotifierItem.Activate int32:0 int32:0 >/dev/null
wait_until 10 main_window_visible || fail "activation did not show the window"

kill -TERM "$sorvane_pid"
expect_shutdown SIGTERM
echo "gui-e2e: passed" >&2
