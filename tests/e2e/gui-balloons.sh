#!/usr/bin/env bash
# Desktop notifications of a job, on a StatusNotifierItem tray whose Notify calls dbus-monitor
# captures while a notification daemon answers them; the source folder is missing and scanned
# every second:
#   1. Without the Notify key, every warning raises a notification, with its reason.
#   2. With Notify=news, the warning raises one notification, ten more scans raise none, and
#      making the folder raises one that says it is accessible again.
#   3. Every notification carries the job's name, the configuration file's without ".ini", as
#      the name of the application that sends it.
# Usage: gui-balloons.sh SORVANE_BINARY SCREENSHOT_DIR
. "$(dirname "$0")/desktop.sh"

start_x_server
start_session_bus
start_status_notifier_host
start_notification_capture

job=nightly-scans
write_config 1
mv "$work/sorvane.ini" "$work/$job.ini"
rmdir "$work/source"
warning="The source path \"$work/source\" is not accessible! I will try again in 1 seconds."
reason="Reason: No such file or directory (opening the folder)"
again="The source path \"$work/source\" is accessible again"
warning_markup=$(markup "$warning")
again_markup=$(markup "$again")

log_count() { grep -c -F "$1" "$log_file" || true; }
log_count_at_least() { [ "$(log_count "$1")" -ge "$2" ]; }
# notification N: the Nth notification captured, as notifications_in gives it.
notification() { notifications_in "$work/monitor.log" | sed -n "$1p"; }

# === 1. every warning =======================================================================
start_sorvane "$work/$job.ini"
wait_until 30 log_count_at_least "$warning" 3 || fail "fewer than three warnings of the missing source"
warned=$(log_count "$warning")
wait_until 15 notifications_at_least "$warned" ||
    fail "$warned warnings raised $(notification_count) notifications"
kill -TERM "$sorvane_pid"
expect_shutdown SIGTERM
every=$(notification_count)
[ "$every" -le "$(log_count "$warning")" ] ||
    fail "$every notifications for $(log_count "$warning") warnings"
for i in $(seq 1 "$every"); do
    [ "$(notification "$i" | cut -f3-4)" = "\"Warning\"	\"$warning_markup\\n$reason\"" ] ||
        fail "notification $i is not the warning with its reason: $(notification "$i")"
done

# === 2. news only ===========================================================================
echo "Notify=news" >>"$work/$job.ini"
: >"$log_file"
start_sorvane "$work/$job.ini"
wait_until 30 notifications_at_least $((every + 1)) || fail "the missing source raised no notification"
wait_until 30 log_count_at_least "$warning" 11 || fail "fewer than eleven scans"
sleep 0.5  # lets a notification of the last scan arrive, were it raised
[ "$(notification_count)" = $((every + 1)) ] ||
    fail "Notify=news: $(($(notification_count) - every)) notifications in eleven scans"
[ "$(notification $((every + 1)) | cut -f3-4)" = "\"Warning\"	\"$warning_markup\\n$reason\"" ] ||
    fail "Notify=news: not the warning with its reason: $(notification $((every + 1)))"

mkdir "$work/source"
wait_until 15 log_has "$again" || fail "no event says the source is accessible again"
wait_until 10 notifications_at_least $((every + 2)) || fail "\"$again\" raised no notification"
scans=$(log_count "file(s) moved")
wait_until 15 log_count_at_least "file(s) moved" $((scans + 2)) || fail "the scans stopped"
[ "$(notification_count)" = $((every + 2)) ] ||
    fail "Notify=news: $(($(notification_count) - every - 2)) notifications after the folder came back"
[ "$(notification $((every + 2)) | cut -f3-4)" = "\"Information\"	\"$again_markup\"" ] ||
    fail "not the notification that the source is back: $(notification $((every + 2)))"
kill -TERM "$sorvane_pid"
expect_shutdown SIGTERM

# === 3. the job's name ======================================================================
notifications_in "$work/monitor.log" | cut -f5 | grep -v -x -F "\"$job - Sorvane\"" &&
    fail "notifications without the job's name \"$job - Sorvane\" as the application's name"
echo "gui-balloons: passed" >&2
