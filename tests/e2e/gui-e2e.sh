#!/usr/bin/env bash
# End-to-end test of the program's windows under Xvfb.
#   1. A classic (XEmbed) tray, trayer: the icon appears, a right-click opens the menu,
#      "Show &Window" and double-clicks show and hide the window, "&About..." opens the About
#      box, a missing source folder raises Qt's own balloon, "&Shutdown" asks, No keeps the
#      program, Yes ends it with status 0, "Sorvane shutdown" in the log and the icon gone.
#   2. A StatusNotifierItem watcher with a registered host and a notification daemon on the
#      bus: the warning arrives with its reason as one desktop notification titled "Warning",
#      the next one replaces it, activation shows the window, and SIGTERM shuts down without asking.
# Usage: gui-e2e.sh SORVANE_BINARY SCREENSHOT_DIR
. "$(dirname "$0")/desktop.sh"

start_x_server
start_session_bus
start_tray_host

write_config 1
warning="The source path \"$work/source\" is not accessible! I will try again in 1 seconds."
reason="Reason: No such file or directory (opening the folder)"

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

# S is "&Shutdown"'s own access key: it chooses the item at once.
tray_menu s
answer_question n
is_running "$sorvane_pid" || fail "No ended the program"
main_window_visible >/dev/null || fail "No changed the window"

tray_menu s
answer_question Return
expect_shutdown Yes
xwininfo -root -tree | grep -q '"sorvane"' && fail "a window of the program is left"
save_area "$tray_corner" tray-after-shutdown
stop "$trayer_pid"

# === 2. StatusNotifierItem host and desktop notifications ===================================
start_status_notifier_host
start_notification_capture

rmdir "$work/source"
: >"$log_file"
start_sorvane "$work/sorvane.ini"
wait_until 30 notifications_at_least 2 || fail "fewer than two desktop notifications"
save_area 1024x300+0+0 desktop-notification
stop "$monitor_pid"

notifications_in "$work/monitor.log" >"$work/notifications"

first=$(sed -n 1p "$work/notifications")
second=$(sed -n 2p "$work/notifications")
[ "$(cut -f3 <<<"$first")" = '"Warning"' ] || fail "the notification is not titled \"Warning\": $first"
[ "$(cut -f4 <<<"$first")" = "\"$(markup "$warning")\\n$reason\"" ] ||
    fail "the notification does not carry the warning and its reason: $first"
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
