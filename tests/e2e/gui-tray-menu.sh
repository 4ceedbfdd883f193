#!/usr/bin/env bash
# End-to-end test of the tray menu's job commands, and of two jobs told apart, under Xvfb.
#   1. A classic (XEmbed) tray, trayer, and a job "alpha" scanning every second: "&Pause" logs
#      "Paused" and holds a dropped file until "&Resume" logs "Resumed" and moves it; the Open
#      items hand the source folder, the destination folder and the log file to the desktop's
#      default handler (a test xdg-open first on PATH records its argument); the double-click
#      and "Show &Window" still show the window, now with the job's status in its status bar.
#   2. A second job, "hourly", scanning once an hour beside it: "Scan &Now" moves a file
#      dropped (and settled) after its first scan, and ends a pause, moving the next file too,
#      each long before the hour is over and with the time it took shown; each icon's tooltip
#      names its job.
#   3. A StatusNotifierItem host: the ToolTip property of each job's item, read over the bus,
#      has the title "Sorvane v1.01" and a text that names the job and follows its status; the
#      host's context menu gives the same commands; a warning's notification names the job as
#      its application.
# Pictures of the menus, the paused icon, both tooltips and the window go to SCREENSHOT_DIR.
# Usage: gui-tray-menu.sh SORVANE_BINARY SCREENSHOT_DIR
. "$(dirname "$0")/desktop.sh"

# The desktop's default handler as Qt finds it, first on PATH: it records what it was given.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<'SH'
#!/bin/sh
printf '%s\n' "$1" >>"$XDG_OPEN_LOG"
SH
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH" XDG_OPEN_LOG="$work/xdg-open.log"
: >"$XDG_OPEN_LOG"
opened() { grep -qxF "$1" "$XDG_OPEN_LOG"; }

# use_job NAME PID: the job the helpers of desktop.sh act on.
use_job() {
    log_file=$(job_log "$1")
    title="$1.ini - Sorvane v1.01"
    sorvane_pid=$2
}

# A file just dropped moves once it has stayed unchanged for SettleTime (2 s by default): a scan
# before then passes over it and comes back when it has settled. The Scan Now tests wait until
# it has, so that the scan they ask for is the one that moves it.
settle() { sleep 3.5; }

# moved_after_scan_now NAME: whether the hourly job moved the file after Scan Now, long before
# its next scan; how long it took is shown, not judged, since a busy machine may be slow.
moved_after_scan_now() {
    local asked
    asked=$(now_us)
    wait_until 30 test -e "$work/hourly/out/$1" || return 1
    echo "Scan Now: $1 moved $((($(now_us) - asked) / 1000)) ms after the command"
}

# hover_tooltip PICTURE: rests the mouse on the icon until its tooltip shows, and saves it.
no_tooltip() { ! balloon_window; }
# Qt shows a tooltip after the mouse has moved on the icon, not on its entering alone.
hover_tooltip() {
    xdotool mousemove --window "$icon" 6 6 sleep 0.2 mousemove --window "$icon" 8 9
    wait_until 10 balloon_window || fail "no tooltip on the icon"
    save_area "$tray_corner" "$1"
    mouse_away
    wait_until 10 no_tooltip || fail "the tooltip stayed"
}

start_x_server
start_session_bus
start_tray_host
write_config 1 alpha
write_config 3600 hourly

# === 1. classic tray: Pause, Resume, the Open items, the window =============================
start_sorvane "$work/alpha.ini"
alpha_pid=$sorvane_pid
use_job alpha "$alpha_pid"
wait_until 30 find_icon || fail "the icon never appeared in the tray"
icon=$(find_icon)
alpha_icon=$icon
wait_until 10 main_window_hidden || fail "the window is visible after start-up"
wait_until 15 log_has "0 file(s) moved" || fail "no first scan"

tray_menu p tray-menu-job
wait_until 10 log_has "Paused" || fail "\"&Pause\" logged no \"Paused\""
touch "$work/alpha/source/held.txt"
sleep 3 # three scan times: a job that was not paused would have moved the file
[ -e "$work/alpha/source/held.txt" ] || fail "a paused job moved a file"
save_area "$tray_corner" tray-icon-paused
tray_menu r tray-menu-paused
wait_until 10 log_has "Resumed" || fail "\"&Resume\" logged no \"Resumed\""
wait_until 10 test -e "$work/alpha/out/held.txt" || fail "the file did not move after \"&Resume\""

tray_menu "s s Return"
wait_until 10 opened "file://$work/alpha/source" || fail "\"Open &Source Folder\" opened nothing"
tray_menu d
wait_until 10 opened "file://$work/alpha/out" || fail "\"Open &Destination Folder\" opened nothing"
tray_menu "l Return"
wait_until 10 opened "file://$log_file" || fail "\"Open &Log File\" opened nothing"
[ "$(wc -l <"$XDG_OPEN_LOG")" = 3 ] || fail "the handler was called otherwise: $(cat "$XDG_OPEN_LOG")"

double_click_icon
wait_until 10 main_window_visible || fail "a double-click did not show the window"
double_click_icon
wait_until 10 main_window_hidden || fail "a double-click did not hide the window"
tray_menu w
wait_until 10 main_window_visible || fail "\"Show &Window\" did not show the window"
sleep 0.6 # lets the status bar take the status; nothing is asserted on it here
save_window "$(main_window_visible)" main-window-status
tray_menu w
wait_until 10 main_window_hidden || fail "\"Show &Window\" did not hide the window"

# === 2. a second job: Scan Now after an hour's pause, and two tooltips =======================
start_sorvane "$work/hourly.ini"
hourly_pid=$sorvane_pid
use_job hourly "$hourly_pid"
wait_until 30 find_icon || fail "the second icon never appeared in the tray"
icon=$(find_icon)
wait_until 15 log_has "0 file(s) moved" || fail "no first scan of the second job"

touch "$work/hourly/source/now.txt"
settle
tray_menu n
moved_after_scan_now now.txt || fail "\"Scan &Now\" moved no file"
tray_menu p
wait_until 10 log_has "Paused" || fail "\"&Pause\" logged no \"Paused\""
touch "$work/hourly/source/paused.txt"
settle
tray_menu n
moved_after_scan_now paused.txt || fail "\"Scan &Now\" did not end the pause and move the file"
wait_until 10 log_has "Resumed" || fail "\"Scan &Now\" logged no \"Resumed\""

hover_tooltip tooltip-hourly
use_job alpha "$alpha_pid"
icon=$alpha_icon
hover_tooltip tooltip-alpha

for pid in "$alpha_pid" "$hourly_pid"; do
    sorvane_pid=$pid
    kill -TERM "$pid"
    exit_status "$pid" 15
    [ "$status" = 0 ] || fail "exit status $status after SIGTERM"
done
stop "$trayer_pid"
unset icon

# === 3. StatusNotifierItem host: the tooltips over the bus, the same menu ====================
start_status_notifier_host
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
    >"$work/monitor.log" 2>&1 &
monitor_pid=$!
pids+=($monitor_pid)
wait_until 10 grep -q NameAcquired "$work/monitor.log" || fail "dbus-monitor did not start"

start_sorvane "$work/alpha.ini"
alpha_pid=$sorvane_pid
start_sorvane "$work/hourly.ini"
hourly_pid=$sorvane_pid

# The item's tooltip as its host reads it: its title and its text, one a line.
item_of() { echo "org.kde.StatusNotifierItem-$1-1"; }
tooltip_of() {
    gdbus call --session --dest "$(item_of "$1")" --object-path /StatusNotifierItem \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem ToolTip |
        grep -o "'[^']*', '[^']*')>" | sed -E "s/^'([^']*)', '([^']*)'\)>$/\1\n\2/"
}
tooltip_is() { [ "$(tooltip_of "$1" | sed -n 1p)" = "Sorvane v1.01" ] && tooltip_of "$1" | sed -n 2p | grep -q "^$2"; }
both_registered() {
    local items
    items=$(bus_call --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:RegisteredStatusNotifierItems)
    grep -qF "$(item_of "$alpha_pid")" <<<"$items" && grep -qF "$(item_of "$hourly_pid")" <<<"$items"
}
wait_until 30 both_registered || fail "the two icons are not on the bus"
wait_until 10 tooltip_is "$alpha_pid" "alpha: " || fail "alpha's tooltip: $(tooltip_of "$alpha_pid")"
wait_until 10 tooltip_is "$hourly_pid" "hourly: " || fail "hourly's tooltip: $(tooltip_of "$hourly_pid")"

# sni_menu PID KEY...: the host asks the item for its menu, and the keys pick from it.
sni_menu() {
    sorvane_pid=$1
    shift
    bus_call --dest="$(item_of "$sorvane_pid")" /StatusNotifierItem \
        org.kde.StatusNotifierItem.ContextMenu int32:600 int32:40 >/dev/null
    wait_until 10 open_menu || fail "the host's request opened no menu"
    xdotool key --delay 100 "$@"
    wait_until 10 menu_closed || fail "the menu stayed open after $*"
}

use_job alpha "$alpha_pid"
wait_until 15 log_has "0 file(s) moved" || fail "no first scan"
sni_menu "$alpha_pid" p
wait_until 10 tooltip_is "$alpha_pid" "alpha: Paused" || fail "the tooltip does not say Paused: $(tooltip_of "$alpha_pid")"
touch "$work/alpha/source/sni.txt"
sleep 3 # three scan times
[ -e "$work/alpha/source/sni.txt" ] || fail "a paused job moved a file"
sni_menu "$alpha_pid" r
wait_until 10 test -e "$work/alpha/out/sni.txt" || fail "the file did not move after \"&Resume\""

use_job hourly "$hourly_pid"
wait_until 15 log_has "0 file(s) moved" || fail "no first scan of the second job"
tooltip_of "$alpha_pid" >"$shots/tooltip-alpha-bus.txt"
tooltip_of "$hourly_pid" >"$shots/tooltip-hourly-bus.txt"
sni_menu "$hourly_pid" d
wait_until 10 opened "file://$work/hourly/out" || fail "\"Open &Destination Folder\" opened nothing"
touch "$work/hourly/source/sni.txt"
settle
sni_menu "$hourly_pid" n
moved_after_scan_now sni.txt || fail "\"Scan &Now\" moved no file"

# A warning's notification names its job as the application.
rmdir "$work/hourly/source"
sni_menu "$hourly_pid" n
wait_until 10 grep -q '"hourly - Sorvane"' "$work/monitor.log" ||
    fail "no notification named the job: $(cat "$work/monitor.log")"

bus_call --dest="$(item_of "$hourly_pid")" /StatusNotifierItem \
    org.kde.StatusNotifierItem.Activate int32:0 int32:0 >/dev/null
wait_until 10 main_window_visible || fail "activation did not show the window"

for pid in "$alpha_pid" "$hourly_pid"; do
    kill -TERM "$pid"
    exit_status "$pid" 15
    [ "$status" = 0 ] || fail "exit status $status after SIGTERM"
done
echo "gui-tray-menu: passed" >&2
