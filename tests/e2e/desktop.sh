# Sourced by the end-to-end scripts: a private X server, session bus and tray host, bounded
# waits, and the program's windows as xdotool sees them. Every helper process is a child of the
# sourcing script, stopped by its PID and reaped, also when the script fails half-way.
# The sourcing script's arguments: SORVANE_BINARY SCREENSHOT_DIR.
set -euo pipefail

binary=$1
shots=$2
mkdir -p "$shots"
work=$(mktemp -d /tmp/sorvane-e2e.XXXXXX)
pids=()
# The window remembers its place there: each run starts afresh, and the user's own is untouched.
export XDG_CONFIG_HOME=$work/config

# The first failure ends the script, leaving a picture of the screen as it was.
fail() {
    echo "FAIL: $*" >&2
    [ -n "${DISPLAY:-}" ] && timeout 20 import -window root "$shots/failed-$(basename "$0" .sh).png"
    [ -s "$work/sorvane.err" ] && sed 's/^/sorvane: /' "$work/sorvane.err" >&2
    exit 1
}

# wait_until SECONDS COMMAND...: polls the command. The bound, in time rather than in tries
# since a try itself may be slow, only keeps a broken run from hanging; a working one goes on as
# soon as the command succeeds.
now_us() { echo "${EPOCHREALTIME//[.,]/}"; }
wait_until() {
    local deadline=$(($(now_us) + $1 * 1000000))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$(now_us)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# A process that has ended but is not reaped yet still answers kill -0.
is_running() {
    local state
    state=$(ps -o stat= -p "$1") && [[ $state != Z* ]]
}
has_ended() { ! is_running "$1"; }

# Reaped PIDs leave the list, so that cleanup never signals a number the system gave away again.
forget() {
    local pid kept=()
    for pid in "${pids[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
    pids=("${kept[@]}")
}

# stop PID...: asks each process to end, kills it when it does not, and reaps it.
stop() {
    local pid
    for pid in "$@"; do
        kill "$pid" 2>/dev/null || true
        wait_until 10 has_ended "$pid" || kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        forget "$pid"
    done
}

# exit_status PID SECONDS: waits for a process to end by itself and leaves its exit status in
# $status; a process still running after the bound is stopped and $status is "none".
exit_status() {
    status=none
    wait_until "$2" has_ended "$1" || { stop "$1"; return 0; }
    status=0
    wait "$1" || status=$?
    forget "$1"
}

cleanup() {
    [ -n "${DISPLAY:-}" ] && timeout 5 xdotool keyup Escape Return 2>/dev/null
    while [ ${#pids[@]} -gt 0 ]; do stop "${pids[-1]}"; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

file_has_line() { [ -s "$1" ] && [ "$(wc -l <"$1")" -ge 1 ]; }

start_x_server() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    wait_until 30 file_has_line "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
}

# A bus of the test's own: the standard session configuration would start notification daemons
# by itself, which outlive the test.
start_session_bus() {
    cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus-address" \
        2>"$work/bus.log" &
    pids+=($!)
    wait_until 30 file_has_line "$work/bus-address" || fail "dbus-daemon did not start"
    export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus-address")
    unset WAYLAND_DISPLAY SESSION_MANAGER
    export QT_QPA_PLATFORM=xcb
}

bus_call() { dbus-send --session --print-reply --reply-timeout=5000 "$@"; }
bus_has_name() {
    bus_call --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetNameOwner \
        "string:$1"
}

# Whether a tray host owns the tray selection of screen 0. Qt looks once, at start, to choose
# between the tray and a window of its own, so the program must not start before.
tray_host_ready() {
    timeout 5 python3 - <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
owner = x.XGetSelectionOwner(display, x.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0))
x.XCloseDisplay(display)
sys.exit(0 if owner else 1)
PY
}

# trayer, a classic XEmbed tray host, in the top right corner.
start_tray_host() {
    trayer --edge top --align right --widthtype request --height 32 --SetDockType false \
        --transparent false --tint 0x404040 2>"$work/trayer.log" &
    trayer_pid=$!
    pids+=($trayer_pid)
    wait_until 30 tray_host_ready || fail "trayer did not take the tray"
}

# start_sorvane CONFIG: the program under test, its PID in $sorvane_pid.
# write_config SCANTIME [NAME]: the program's configuration $work/NAME.ini (NAME: sorvane),
# moving *.txt from $work/source to $work/out (given a NAME, from $work/NAME/source to
# $work/NAME/out) and logging to $(job_log NAME). A log's name is the run's own: logs of one
# name wait for each other across folders, and the scripts may run side by side.
job_log() { echo "$work/log/${1:-sorvane}-${work##*.}.log"; }
log_file=$(job_log)
write_config() {
    local name=${2:-sorvane} folder=$work${2:+/$2} log
    log=$(job_log "$name")
    mkdir -p "$folder/source" "$folder/out" "$work/log"
    cat >"$work/$name.ini" <<INI
[General]
SourcePath=$folder/source
DestinationPath=$folder/out
WildCard=*.txt
ScanTime=$1
LogFileEnabled=1
LogFileName=${log##*/}
LogFileDirectory=$work/log
INI
}

start_sorvane() {
    "$binary" "$1" >"$work/sorvane.out" 2>"$work/sorvane.err" &
    sorvane_pid=$!
    pids+=($sorvane_pid)
}

sorvane_windows() { xdotool search --all --onlyvisible --pid "$sorvane_pid" --class '^sorvane$' 2>/dev/null; }
window_type() { xprop -id "$1" _NET_WM_WINDOW_TYPE; }

# The program's visible window with this exact title.
window_named() {
    local w
    for w in $(sorvane_windows); do
        [ "$(xdotool getwindowname "$w")" = "$1" ] && { echo "$w"; return 0; }
    done
    return 1
}
window_gone() { ! window_named "$1"; }

# An open menu: a visible window of the program without a title of its own (X then names it
# after the program) that is neither the tray icon nor a tooltip, which is how Qt draws balloons.
open_menu() {
    local w
    for w in $(sorvane_windows); do
        [ "$w" != "${icon:-}" ] && [ "$(xdotool getwindowname "$w")" = sorvane ] || continue
        window_type "$w" | grep -q TOOLTIP || { echo "$w"; return 0; }
    done
    return 1
}
menu_closed() { ! open_menu; }

# pick KEYS: waits for a menu to open and chooses its item by the access key. KEYS may be
# several, blank-separated, for an access key that two items share: it selects the first, again
# the next, and Return chooses the one selected.
pick() {
    local keys
    read -ra keys <<<"$1"
    wait_until 10 open_menu || fail "no menu opened"
    xdotool key --delay 100 "${keys[@]}"
    wait_until 10 menu_closed || fail "the menu stayed open after \"$1\""
}

# save_window WINDOW NAME: a picture of that window alone.
save_window() { timeout 20 import -window "$1" "$shots/$2.png" || fail "no picture $2.png"; }
# save_area GEOMETRY NAME: a region of the screen, for what lies outside any one window.
save_area() { timeout 20 import -window root -crop "$1" +repage "$shots/$2.png" || fail "no picture $2.png"; }

# type_keys WINDOW KEY...: focuses the window and types. A key sent to a window that closes on
# it would fail and stay held down, so the keys go to the focus instead.
type_keys() {
    local w=$1
    shift
    timeout 10 xdotool windowfocus --sync "$w" || fail "window $w took no focus"
    xdotool key --delay 50 "$@"
}

log_has() { grep -q -F "$1" "$log_file"; }

# iconify WINDOW: what a window manager does when it minimises a window, here where there is
# none: the ICCCM WM_STATE property set to IconicState, which Qt takes for the window minimised.
iconify() {
    timeout 5 python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
wm_state = x.XInternAtom(display, b"WM_STATE", 0)
iconic = (ctypes.c_long * 2)(3, 0)  # IconicState, no icon window
x.XChangeProperty(display, int(sys.argv[1]), wm_state, wm_state, 32, 0, iconic, 2)
x.XCloseDisplay(display)
PY
}

# A StatusNotifierWatcher with a registered host, its PID in $watcher_pid. Without
# --print-reply the watcher ignores the registration.
start_status_notifier_host() {
    status-notifier-watcher 2>>"$work/watcher.log" &
    watcher_pid=$!
    pids+=($watcher_pid)
    wait_until 30 bus_has_name org.kde.StatusNotifierWatcher || fail "the watcher did not come up"
    bus_call --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.kde.StatusNotifierWatcher.RegisterStatusNotifierHost \
        string:org.kde.StatusNotifierHost-e2e >/dev/null
}

# A notification daemon, dunst, and dbus-monitor writing the Notify calls it is sent and its
# answers to $work/monitor.log, the monitor's PID in $monitor_pid.
start_notification_capture() {
    dunst 2>"$work/dunst.log" &
    pids+=($!)
    wait_until 30 bus_has_name org.freedesktop.Notifications || fail "dunst did not come up"
    dbus-monitor --session \
        "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
        "type='method_return',sender='org.freedesktop.Notifications'" >"$work/monitor.log" 2>&1 &
    monitor_pid=$!
    pids+=($monitor_pid)
    wait_until 10 grep -q NameAcquired "$work/monitor.log" || fail "dbus-monitor did not start"
}
notification_count() { grep -c 'member=Notify' "$work/monitor.log" || true; }
notifications_at_least() { [ "$(notification_count)" -ge "$1" ]; }
# markup TEXT: the text as a notification's body carries it, escaped so that it shows as it is.
markup() {
    printf '%s' "$1" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' \
        -e "s/'/\\&#39;/g"
}

# notifications_in MONITOR_LOG: each Notify call that dbus-monitor wrote there, one a line: the
# id it replaces, the id its reply gives, its title, its text (its lines joined by "\n") and the
# application's name.
notifications_in() {
    awk '
        /^method call/ && /member=Notify/ { match($0, /serial=[0-9]+/); serial = substr($0, RSTART + 7, RLENGTH - 7); field = 0; call = 1; next }
        /^method return/ { match($0, /reply_serial=[0-9]+/); reply = substr($0, RSTART + 13, RLENGTH - 13); call = 0; ret = 1; next }
        /^(method|signal|error)/ { call = 0; ret = 0; next }
        call && /^   [a-z]/ { field++
            value = $0; sub(/^   [a-z0-9]+ /, "", value)
            if (field == 1) app[serial] = value
            if (field == 2) replaces[serial] = value
            if (field == 4) title[serial] = value
            if (field == 5) { text[serial] = value; order[++n] = serial }
            next }
        call && field == 5 { text[serial] = text[serial] "\\n" $0 }
        ret && /^   uint32/ { id[reply] = $2; ret = 0 }
        END { for (i = 1; i <= n; i++) { s = order[i]; printf "%s\t%s\t%s\t%s\t%s\n", replaces[s], id[s], title[s], text[s], app[s] } }
    ' "$1"
}

# The bus name of the first item the watcher knows, which registered with it.
registered_item() {
    bus_call --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:RegisteredStatusNotifierItems | grep -o 'string "[^"]*"' | cut -d'"' -f2 |
        head -n1 | grep .
}

# The main window of a program started on sorvane.ini, and the tray's corner of the screen.
title='sorvane.ini - Sorvane v1.01'
tray_corner=500x260+524+0

main_window_visible() { window_named "$title"; }
main_window_hidden() { ! main_window_visible; }

# The smallest visible window of the program is its icon in the tray.
find_icon() {
    local w size
    for w in $(sorvane_windows); do
        size=$(xdotool getwindowgeometry --shell "$w" | awk -F= '/^WIDTH|^HEIGHT/ {print $2}' | sort -n | tail -n1)
        [ "$size" -le 48 ] && { echo "$w"; return 0; }
    done
    return 1
}

# Qt draws its balloon as a tooltip window; the mouse is kept off the icon, so no tooltip of
# the icon itself is taken for one.
balloon_window() {
    local w
    for w in $(sorvane_windows); do
        window_type "$w" | grep -q TOOLTIP && { echo "$w"; return 0; }
    done
    return 1
}

mouse_away() { xdotool mousemove 200 740; }

# tray_menu KEYS [PICTURE]: opens the tray menu with a right-click on the icon, saves its
# picture when named, and picks the item by its access key (pick).
# A right-click that comes while the tray host is still placing the icon can be lost: it is
# given again until the menu is open.
right_click_opens_menu() {
    open_menu >/dev/null && return 0
    xdotool mousemove --window "$icon" 8 8 click 3
    wait_until 2 open_menu >/dev/null
}
tray_menu() {
    wait_until 10 right_click_opens_menu || fail "a right-click opened no menu"
    [ -z "${2:-}" ] || save_area "$tray_corner" "$2"
    pick "$1"
    mouse_away
}

double_click_icon() {
    xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
    mouse_away
}

# answer_question KEY: answers the program's Yes/No box, which is captioned "Sorvane".
answer_question() {
    wait_until 10 window_named Sorvane || fail "no question was asked"
    type_keys "$(window_named Sorvane)" "$1"
    wait_until 10 window_gone Sorvane || fail "\"$1\" did not close the question"
}

# check_about_box PICTURE: the About box is open; its picture is saved, and OK closes it.
check_about_box() {
    wait_until 10 window_named "About Sorvane" || fail "no About box opened"
    save_window "$(window_named "About Sorvane")" "$1"
    type_keys "$(window_named "About Sorvane")" Return
    wait_until 10 window_gone "About Sorvane" || fail "OK did not close the About box"
}

# expect_shutdown HOW: the program ends by itself with status 0 and logs its shutdown.
expect_shutdown() {
    exit_status "$sorvane_pid" 15
    [ "$status" = 0 ] || fail "exit status $status after $1"
    log_has "Sorvane shutdown" || fail "no \"Sorvane shutdown\" in the log after $1"
}
