#!/usr/bin/env bash
# Names are text, never markup: the notification server and the StatusNotifierItem host read
# markup in a notification's body and application name and in the item's tooltip, so a job
# named with tags and a FIFO in its source named with tags, a link and a picture reach them
# escaped, and none of the tags raw.
# Usage: gui-markup.sh SORVANE_BINARY SCREENSHOT_DIR
. "$(dirname "$0")/desktop.sh"

start_x_server
start_session_bus
start_status_notifier_host
start_notification_capture

job='<u>night&ly'\''s "job"'
job_escaped='&lt;u&gt;night&amp;ly&#39;s &quot;job&quot;'
fifo='<b>bold <a href="https:x">click <img src="file:x">.txt'
fifo_escaped='&lt;b&gt;bold &lt;a href=&quot;https:x&quot;&gt;click &lt;img src=&quot;file:x&quot;&gt;.txt'
[ "$(markup "$job")" = "$job_escaped" ] || fail "markup escapes \"$job\" as \"$(markup "$job")\""
write_config 1
mv "$work/sorvane.ini" "$work/$job.ini"
mkfifo "$work/source/$fifo"

start_sorvane "$work/$job.ini"
wait_until 30 notifications_at_least 1 || fail "the FIFO raised no notification"
notification=$(notifications_in "$work/monitor.log" | head -n1)
[[ $(cut -f4 <<<"$notification") == "\"File &quot;$fifo_escaped&quot; is not a regular file or a link; not moved"* ]] ||
    fail "the notification's text is not the FIFO's name escaped: $notification"
[ "$(cut -f5 <<<"$notification")" = "\"$job_escaped - Sorvane\"" ] ||
    fail "the application's name is not the job's name escaped: $notification"

item=$(registered_item) || fail "no item registered with the watcher"
bus_call --dest="$item" /StatusNotifierItem org.freedesktop.DBus.Properties.Get \
    string:org.kde.StatusNotifierItem string:ToolTip >"$work/tooltip" || fail "no tooltip"
grep -q -F "string \"$job_escaped: " "$work/tooltip" ||
    fail "the tooltip's text does not begin with the job's name escaped: $(grep string "$work/tooltip")"

grep -q -F -e '<b>' -e '<u>' -e '<a ' -e '<img' "$work/monitor.log" "$work/tooltip" &&
    fail "markup reached the desktop raw: $(grep -h -F -e '<b>' -e '<u>' -e '<a ' -e '<img' "$work/monitor.log" "$work/tooltip")"
kill -TERM "$sorvane_pid"
expect_shutdown SIGTERM
echo "gui-markup: passed" >&2
