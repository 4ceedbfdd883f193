#!/usr/bin/env bash
# One process per job, on a real X server with a classic tray: while a job runs from the desktop,
#   1. a headless start of the same file is refused with the running process named, exit 1;
#   2. a desktop start of it shows the running job's window instead, and ends with 0;
#   3. the tray's "R&eload Settings" takes up a changed file, as SIGHUP does;
#   4. the chooser marks the job as running; saving its form reloads the running job; and
#      "Show" for it shows the window of the running job and ends the chooser's process with 0.
# Pictures of the window so shown, the tray menu, the chooser and the form go to SCREENSHOT_DIR.
# Usage: gui-instance.sh SORVANE_BINARY SCREENSHOT_DIR
. "$(dirname "$0")/desktop.sh"

chooser_title="Choose a Job - Sorvane"
form_title="Edit Job - Sorvane"
# How many times the job announced that destination: once at the start, once for each reload.
announced() { grep -c -F "Destination path \"$1\"" "$log_file" || true; }
announced_at_least() { [ "$(announced "$1")" -ge "$2" ]; }
# window_of PID TITLE: the visible window with that title of another process than the job's.
window_of() { local job=$sorvane_pid; sorvane_pid=$1; window_named "$2"; local found=$?; sorvane_pid=$job; return $found; }
window_of_gone() { ! window_of "$@"; }

start_x_server
start_session_bus
start_tray_host
write_config 1
mkdir -p "$work/elsewhere"

start_sorvane "$work/sorvane.ini"
job_pid=$sorvane_pid
wait_until 30 find_icon || fail "the icon never appeared in the tray"
icon=$(find_icon)
wait_until 10 main_window_hidden || fail "the window is visible after start-up"
wait_until 15 log_has "0 file(s) moved" || fail "no first scan"

# === 1. a headless start of the same file ====================================================
refused=0
errors=$(DISPLAY= timeout 30 "$binary" --headless "$work/sorvane.ini" 2>&1 >/dev/null) || refused=$?
[ "$refused" = 1 ] || fail "a second headless start ended with $refused"
expected="Sorvane: Sorvane is already running with configuration file \"$work/sorvane.ini\" (process $job_pid)"
[ "$errors" = "$expected" ] || fail "a second headless start said: $errors"

# === 2. a desktop start of the same file =====================================================
second=0
timeout 30 "$binary" "$work/sorvane.ini" >"$work/second.out" 2>&1 || second=$?
[ "$second" = 0 ] || fail "a second desktop start ended with $second: $(cat "$work/second.out")"
wait_until 10 main_window_visible || fail "the running job's window did not show"
save_window "$(main_window_visible)" instance-shown
tray_menu w
wait_until 10 main_window_hidden || fail "\"Show &Window\" did not hide the window"
is_running "$job_pid" || fail "the running job ended"

# === 3. the tray's Reload Settings ===========================================================
sed -i "s|^DestinationPath=.*|DestinationPath=$work/elsewhere|" "$work/sorvane.ini"
tray_menu e tray-menu-reload
wait_until 15 announced_at_least "$work/elsewhere" 1 || fail "\"R&eload Settings\" reloaded nothing"
echo a >"$work/source/a.txt"
wait_until 15 test -e "$work/elsewhere/a.txt" || fail "the reloaded destination got no file"

# === 4. the chooser: the running job marked, its form's save, Show ===========================
mkdir -p "$XDG_CONFIG_HOME/sorvane"
ln -s "$work/sorvane.ini" "$XDG_CONFIG_HOME/sorvane/scan.ini"
"$binary" --choose >"$work/chooser.out" 2>&1 &
chooser_pid=$!
pids+=($chooser_pid)
wait_until 30 window_of "$chooser_pid" "$chooser_title" || fail "the chooser never appeared"
chooser=$(window_of "$chooser_pid" "$chooser_title")
save_window "$chooser" chooser-running

sed -i "s|^DestinationPath=.*|DestinationPath=$work/out|" "$work/sorvane.ini"
type_keys "$chooser" alt+e
wait_until 15 window_of "$chooser_pid" "$form_title" || fail "Edit... opened no form"
form=$(window_of "$chooser_pid" "$form_title")
save_window "$form" job-form-x11
type_keys "$form" Return
wait_until 15 window_of_gone "$chooser_pid" "$form_title" || fail "Save did not close the form"
wait_until 15 announced_at_least "$work/out" 2 || fail "saving the form did not reload the job"
echo b >"$work/source/b.txt"
wait_until 15 test -e "$work/out/b.txt" || fail "the job did not move to the saved destination"

type_keys "$chooser" Return
exit_status "$chooser_pid" 30
[ "$status" = 0 ] || fail "Show ended the chooser's process with $status"
wait_until 10 main_window_visible || fail "Show did not show the running job's window"
is_running "$job_pid" || fail "the running job ended"

kill -TERM "$job_pid"
exit_status "$job_pid" 15
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
echo "gui-instance: passed" >&2
