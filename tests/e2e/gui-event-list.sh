#!/usr/bin/env bash
# The main window filled by real cycles under Xvfb, with no tray host, so that the window stays
# on screen: a source folder of 400 files of which 200 cannot move (a folder of the same name
# waits in the destination) gives hundreds of Information and Warning rows, and a source folder
# that vanishes adds its own Warning. The pictures show the table and the About box opened from
# the "&Help" menu; "&Shutdown" from the "&File" menu then ends the program with status 0.
# Usage: gui-event-list.sh SORVANE_BINARY SCREENSHOT_DIR
. "$(dirname "$0")/desktop.sh"

start_x_server
start_session_bus

mkdir -p "$work/source" "$work/out" "$work/log"
for i in $(seq -w 0 399); do
    : >"$work/source/report-$i.txt"
    [ $((10#$i % 2)) = 1 ] && mkdir "$work/out/report-$i.txt"
done
write_config 2

start_sorvane "$work/sorvane.ini"
wait_until 30 window_named "$title" || fail "no window without a tray"
frame=$(window_named "$title")
timeout 10 xdotool windowmove --sync "$frame" 0 0 windowsize --sync "$frame" 1024 740 ||
    fail "the window was not placed"

# The files settle at the second they were made in, so the moves may spread over two cycles.
moved_files() { [ "$(find "$work/out" -maxdepth 1 -type f | wc -l)" = 200 ]; }
wait_until 60 moved_files || fail "the 200 free files did not move"
log_has "Successfully moved file \"report-000.txt\" to \"$work/out\"" || fail "no success row"
log_has "Failed to move file \"report-001.txt\" to destination path \"$work/out\". Will try again in 2 second(s)" ||
    fail "no failure row"
mv "$work/source" "$work/gone"
wait_until 15 log_has "The source path \"$work/source\" is not accessible! I will try again in 2 seconds." ||
    fail "no warning for the vanished source folder"
sleep 0.5  # lets the table draw the last rows; nothing is asserted on it
save_window "$frame" event-list

type_keys "$frame" alt+h
pick a
check_about_box about-box

type_keys "$frame" alt+f
pick s
answer_question Return
expect_shutdown Yes
echo "gui-event-list: passed" >&2
