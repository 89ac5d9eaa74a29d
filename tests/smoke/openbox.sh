#!/usr/bin/env bash
# The real binary under a real window manager, openbox on Xvfb. The main
# window maps with its title and icon, its content where the program puts
# it, keeps the keyboard, offers no close button, and follows a move and a
# resize (it draws at the new size). Over the main window at its start
# place the file panels, too large to be centred on it, lie wholly on the
# screen, title bar included, and can be dragged by it. Panels, alerts and
# the naming dialog are dialogs to the window manager, the modal ones modal.
# The
# save panel, an alert and the naming dialog belong to the main window
# (WM_TRANSIENT_FOR), open centred on it where it was moved to, and stand
# above it. Uncovered, the main window draws its picture again. Ctrl+Q from
# the main window quits with status 0.
# With TAMSEL_SCREENSHOT=<file.png> set, the screen with the save panel open
# over the main window is saved there (scripts/screenshot.sh makes
# docs/panel-openbox.png so).
# Usage: openbox.sh <tamsel binary> <fixtures dir>
set -u
tamsel=$1
fixtures=${TAMSEL_FIXTURES:-$2}
png=$fixtures/images/png/basn2c08.png
icons=$(cd "$(dirname "$0")/../../data/icons" && pwd)

smoke_processes="apid wmpid xpid"
smoke_logs=("tamsel output=out" "openbox output=openbox.log")
source "$(dirname "$0")/common.sh"
need_tools Xvfb openbox xdotool xdpyinfo xprop xwininfo import convert
# A missing fixture is a failure too.
[ -f "$png" ] || { echo "FAIL: fixture missing: $png"; exit 1; }
[ -f "$icons/64x64/tamsel.png" ] || { echo "FAIL: icon missing: $icons/64x64/tamsel.png"; exit 1; }

wait_gone() {
	for _ in $(seq 1 100); do
		xdotool search --onlyvisible --pid "$apid" 2>/dev/null | grep -qx "$1" || return 0
		sleep 0.1
	done
	return 1
}

wait_active() {
	for _ in $(seq 1 100); do
		[ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
		sleep 0.1
	done
	return 1
}

# The window's content area on the screen: sets X Y WIDTH HEIGHT. (xdotool's
# own geometry adds the frame's offset to a framed window's place.)
geometry() {
	local info
	info=$(xwininfo -id "$1" 2>/dev/null)
	X=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
	Y=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')
	WIDTH=$(echo "$info" | sed -n 's/^ *Width: *//p')
	HEIGHT=$(echo "$info" | sed -n 's/^ *Height: *//p')
}

# The window's frame as the window manager draws it: sets LEFT RIGHT TOP
# BOTTOM (_NET_FRAME_EXTENTS).
extents() {
	read -r LEFT RIGHT TOP BOTTOM < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null \
		| sed -n 's/.*= //p' | tr -d ',')
	[ -n "${BOTTOM:-}" ] || fail "$2 has no _NET_FRAME_EXTENTS"
}

# The window lies wholly on the 1024x768 screen, its frame and title bar
# too, and on each axis it is centred on the main window (to the pixel, but
# for the odd pixel of halving) or, where centred it would leave the screen,
# its frame touches the screen's edge on that side.
check_on_screen() {
	local what=$1 id=$2 owner=$3 mx my mw mh fx fy fw fh dx dy
	geometry "$owner"
	mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
	geometry "$id"
	extents "$id" "$what"
	fx=$((X - LEFT)) fy=$((Y - TOP)) fw=$((WIDTH + LEFT + RIGHT)) fh=$((HEIGHT + TOP + BOTTOM))
	[ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le 1024 ] && [ $((fy + fh)) -le 768 ] \
		|| fail "$what's frame at $fx,$fy ${fw}x$fh is not wholly on the 1024x768 screen (content at $X,$Y)"
	dx=$(( (2 * X + WIDTH) - (2 * mx + mw) )) dy=$(( (2 * Y + HEIGHT) - (2 * my + mh) ))
	if [ "${dx#-}" -gt 1 ]; then
		{ [ "$dx" -gt 0 ] && [ "$fx" -eq 0 ]; } || { [ "$dx" -lt 0 ] && [ $((fx + fw)) -eq 1024 ]; } \
			|| fail "$what at $X,$Y ${WIDTH}x$HEIGHT is off centre on the main window at $mx,$my ${mw}x$mh, with room to be centred"
	fi
	if [ "${dy#-}" -gt 1 ]; then
		{ [ "$dy" -gt 0 ] && [ "$fy" -eq 0 ]; } || { [ "$dy" -lt 0 ] && [ $((fy + fh)) -eq 768 ]; } \
			|| fail "$what at $X,$Y ${WIDTH}x$HEIGHT is off centre on the main window at $mx,$my ${mw}x$mh, with room to be centred"
	fi
}

# The window is a dialog to the window manager, a modal one where asked:
# its type and state as set before it was mapped, and what the manager
# then offers: no maximise on a modal dialog. (Openbox keeps minimise on
# every window whatever it is told; it minimises a dialog's owner with it.)
check_dialog() {
	local what=$1 id=$2 modal=$3 type state actions
	type=$(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null)
	echo "$type" | grep -q '= _NET_WM_WINDOW_TYPE_DIALOG$' || fail "$what is not a dialog: $type"
	state=$(xprop -id "$id" _NET_WM_STATE 2>/dev/null)
	actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS 2>/dev/null)
	if [ "$modal" = modal ]; then
		echo "$state" | grep -q '_NET_WM_STATE_MODAL' || fail "$what is not modal: $state"
		echo "$actions" | grep -q '_NET_WM_ACTION_MAXIMIZE' \
			&& fail "$what, a modal dialog, can be maximised: $actions"
	else
		echo "$state" | grep -q '_NET_WM_STATE_MODAL' && fail "$what is modal: $state"
	fi
	return 0
}

# The window follows a drag of its title bar.
check_draggable() {
	local what=$1 id=$2 x0 y0
	geometry "$id"
	extents "$id" "$what"
	x0=$X y0=$Y
	xdotool mousemove $((X + WIDTH / 2)) $((Y - TOP / 2)) mousedown 1
	xdotool mousemove $((X + WIDTH / 2 + 20)) $((Y - TOP / 2 + 10))
	xdotool mousemove $((X + WIDTH / 2 + 40)) $((Y - TOP / 2 + 30)) mouseup 1
	for _ in $(seq 1 100); do
		geometry "$id"
		[ "$X,$Y" = "$((x0 + 40)),$((y0 + 30))" ] && return 0
		sleep 0.1
	done
	fail "$what did not follow a drag of its title bar from $x0,$y0 (now at $X,$Y)"
}

# The window, a transient one, names its owner in WM_TRANSIENT_FOR, opens
# centred on it (to the pixel, but for the odd pixel of halving) and stands
# above it in the window manager's stacking order.
check_transient() {
	local what=$1 id=$2 owner=$3 for mx my mw mh list i below=-1 above=-1
	for=$(xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
	[ -n "$for" ] && [ $((for)) -eq "$owner" ] || fail "$what is not transient for the main window ($(xprop -id "$id" WM_TRANSIENT_FOR))"
	geometry "$owner"
	mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
	geometry "$id"
	local dx=$(( (2 * X + WIDTH) - (2 * mx + mw) )) dy=$(( (2 * Y + HEIGHT) - (2 * my + mh) ))
	[ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] \
		|| fail "$what at $X,$Y ${WIDTH}x$HEIGHT is not centred on the main window at $mx,$my ${mw}x$mh"
	list=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d ' ' | tr ',' ' ')
	i=0
	for w in $list; do
		[ $((w)) -eq "$owner" ] && below=$i
		[ $((w)) -eq "$id" ] && above=$i
		i=$((i + 1))
	done
	[ "$below" -ge 0 ] && [ "$above" -gt "$below" ] \
		|| fail "$what does not stand above the main window (stacking: $list)"
}

# -bs: no backing store, so that a window uncovered shows only what its
# program draws again.
start_xvfb 1024x768 -bs

# Openbox with its own settings: none of the user's.
mkdir -p "$work/home/.config"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wmpid=$!
for _ in $(seq 1 100); do
	xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
	sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start"

# The icon where an installation puts it, in the desktop's icon theme.
for size in 16 32 48 64 128 256; do
	mkdir -p "$work/share/icons/hicolor/${size}x$size/apps"
	cp "$icons/${size}x$size/tamsel.png" "$work/share/icons/hicolor/${size}x$size/apps/"
done

HOME="$work/home" XDG_DATA_DIRS="$work/share" TAMSEL_SCALE=1 "$tamsel" >"$work/out" 2>&1 &
apid=$!
main=$(wait_window '^Tamsel$') || fail "the main window did not appear"
wait_frame "$main" || fail "the main window drew nothing"

# --- title, icon, no close button, the keyboard
[ "$(xdotool getwindowname "$main")" = Tamsel ] || fail "the title is '$(xdotool getwindowname "$main")'"
icon=$(xprop -id "$main" -notype 32c _NET_WM_ICON 2>/dev/null | sed -n 's/^_NET_WM_ICON = //p' | cut -d, -f1,2 | tr -d ' ')
[ "$icon" = "64,64" ] || fail "the main window has no 64 by 64 icon (_NET_WM_ICON: '$icon')"
offers_close "$main" && fail "the main window offers a close function: $(xprop -id "$main" _MOTIF_WM_HINTS)"
wait_active "$main" || fail "the main window did not get the keyboard (active: $(xdotool getactivewindow))"
# Openbox keeps a close button whatever the hints say; its Alt+F4 asks the
# window to close, and the main window stays (the end of this script finds
# it still there for Ctrl+Q).
xdotool key alt+F4

# --- at its start place the main window's content is where the program
# puts it, (50,50), its frame around it
geometry "$main"
[ "$X,$Y" = "50,50" ] || fail "the main window's content is at $X,$Y, not 50,50"
start_x=$X start_y=$Y

# --- the save and open panels over the main window at its start place:
# too large to be centred on it, they stay wholly on the screen, title bar
# included, and follow a drag of the title bar. Both are dialogs, not modal.
xdotool key F10 Return
panel=$(wait_window '^Tamsel: Save$') || fail "the save panel did not appear"
wait_frame "$panel" || fail "the save panel drew nothing"
check_on_screen "the save panel at the start place" "$panel" "$main"
check_dialog "the save panel" "$panel" no
check_draggable "the save panel" "$panel"
wait_active "$panel" || fail "the save panel did not get the keyboard"
xdotool key Escape
wait_gone "$panel" || fail "Escape did not close the save panel"
wait_active "$main" || fail "the keyboard did not come back to the main window"
xdotool key F10 Down Return
panel=$(wait_window '^Tamsel: Open$') || fail "the open panel did not appear"
wait_frame "$panel" || fail "the open panel drew nothing"
check_on_screen "the open panel at the start place" "$panel" "$main"
check_dialog "the open panel" "$panel" no
wait_active "$panel" || fail "the open panel did not get the keyboard"
xdotool key Escape
wait_gone "$panel" || fail "Escape did not close the open panel"
wait_active "$main" || fail "the keyboard did not come back to the main window"

# --- moved and resized by the window manager; the program draws at the new size
xdotool windowmove "$main" 180 140
xdotool windowsize "$main" 640 440
for _ in $(seq 1 100); do
	geometry "$main"
	[ "$WIDTH $HEIGHT" = "640 440" ] && [ "$X,$Y" != "$start_x,$start_y" ] && break
	sleep 0.1
done
[ "$WIDTH $HEIGHT" = "640 440" ] || fail "the main window is ${WIDTH}x$HEIGHT, not 640x440"
[ "$X,$Y" != "$start_x,$start_y" ] || fail "the main window did not move from $X,$Y"
moved_x=$X moved_y=$Y
# The scroll bar's track runs down the new right edge: the log fills the
# new width (white left of the bar, the bar's grey in it).
drawn=""
for _ in $(seq 1 100); do
	if import -window "$main" "$work/resized.png" 2>/dev/null; then
		bar=$(convert "$work/resized.png" -format '%[fx:int(255*p{632,220}.r+0.5)]' info: 2>/dev/null)
		log=$(convert "$work/resized.png" -format '%[fx:int(255*p{600,430}.r+0.5)]' info: 2>/dev/null)
		[ "${log:-0}" = 255 ] && [ "${bar:-255}" -lt 255 ] && { drawn=yes; break; }
	fi
	sleep 0.1
done
[ -n "$drawn" ] || fail "the main window did not draw at 640x440 (bar $bar, log $log)"
wait_active "$main" || fail "the main window lost the keyboard on moving"

# --- covered and uncovered: the save panel opened and cancelled. Where it
# stood, the main window shows its own picture again (the server keeps no
# copy of a window's content: the program draws it on being exposed).
xdotool key F10 Return
panel=$(wait_window '^Tamsel: Save$') || fail "the save panel did not appear"
wait_frame "$panel" || fail "the save panel drew nothing"
# Shown again, over the main window at its new place, with the frame it
# was measured with.
check_on_screen "the save panel shown again" "$panel" "$main"
wait_active "$panel" || fail "the save panel did not get the keyboard"
xdotool key Escape
wait_gone "$panel" || fail "Escape did not close the save panel"
redrawn=""
convert "$work/resized.png" -crop 600x380+0+30 +repage "$work/log-before.png"
for _ in $(seq 1 100); do
	if import -window "$main" "$work/uncovered.png" 2>/dev/null; then
		convert "$work/uncovered.png" -crop 600x380+0+30 +repage "$work/log-after.png"
		differing=$(compare -metric AE "$work/log-after.png" "$work/log-before.png" null: 2>&1)
		[ "$differing" = 0 ] && { redrawn=yes; break; }
	fi
	sleep 0.1
done
[ -n "$redrawn" ] || fail "the main window did not redraw where the panel had covered it ($differing pixels differ)"
wait_active "$main" || fail "the keyboard did not come back to the main window after Escape"

# --- the save panel: File > New Resource
xdotool key F10 Return
panel=$(wait_window '^Tamsel: Save$') || fail "the save panel did not appear"
wait_frame "$panel" || fail "the save panel drew nothing"
check_transient "the save panel" "$panel" "$main"
check_on_screen "the save panel" "$panel" "$main"
if [ -n "${TAMSEL_SCREENSHOT:-}" ]; then
	# The main window with its frame, the panel over it, once the screen
	# shows the same picture twice running.
	geometry "$main"
	read -r left right top bottom < <(xprop -id "$main" _NET_FRAME_EXTENTS \
		| sed -n 's/.*= //p' | tr -d ',')
	crop="$((WIDTH + left + right))x$((HEIGHT + top + bottom))+$((X - left))+$((Y - top))"
	previous=""
	shot=""
	for _ in $(seq 1 100); do
		if import -window root -crop "$crop" +repage "$work/shot.png" 2>/dev/null; then
			sum=$(md5sum <"$work/shot.png")
			[ "$sum" = "$previous" ] && { shot=done; break; }
			previous=$sum
		fi
		sleep 0.1
	done
	[ -n "$shot" ] || fail "the screen showed no settled picture of the save panel"
	cp "$work/shot.png" "$TAMSEL_SCREENSHOT" || fail "cannot write $TAMSEL_SCREENSHOT"
fi
target=$work/home/smoke.rsrc
wait_active "$panel" || fail "the save panel did not get the keyboard"
xdotool key ctrl+l ctrl+l
xdotool type --delay 10 "$target"
xdotool key Return Return
for _ in $(seq 1 50); do [ -s "$target" ] && break; sleep 0.1; done
[ -s "$target" ] || fail "no file was created at $target"
wait_gone "$panel" || fail "the save panel stayed open"

# --- an alert: File > Add BBitmap... with a file that is no image
wait_active "$main" || fail "the keyboard did not come back to the main window"
echo "not an image" >"$work/home/text.txt"
xdotool key F10 Down Return
panel=$(wait_window '^Tamsel: Open$') || fail "the open panel did not appear"
check_transient "the open panel" "$panel" "$main"
wait_active "$panel" || fail "the open panel did not get the keyboard"
xdotool key ctrl+l ctrl+l
xdotool type --delay 10 "$work/home/text.txt"
xdotool key Return
alert=$(wait_window '^BmAlert$') || fail "no alert came up for a file that is no image"
wait_frame "$alert" || fail "the alert drew nothing"
check_transient "the alert" "$alert" "$main"
check_on_screen "the alert" "$alert" "$main"
check_dialog "the alert" "$alert" modal
wait_active "$alert" || fail "the alert did not get the keyboard"
xdotool key Return
wait_gone "$alert" || fail "Enter did not dismiss the alert"

# --- the naming dialog
wait_active "$main" || fail "the keyboard did not come back to the main window after the alert"
xdotool key F10 Down Return
panel=$(wait_window '^Tamsel: Open$') || fail "the open panel did not appear again"
wait_active "$panel" || fail "the open panel did not get the keyboard again"
xdotool key ctrl+l ctrl+l
xdotool type --delay 10 "$png"
xdotool key Return
dialog=$(wait_dialog) || fail "the naming dialog did not appear"
wait_frame "$dialog" || fail "the naming dialog drew nothing"
check_transient "the naming dialog" "$dialog" "$main"
check_on_screen "the naming dialog" "$dialog" "$main"
check_dialog "the naming dialog" "$dialog" modal
geometry "$dialog"
xdotool mousemove $((X + WIDTH - 20)) $((Y + HEIGHT - 12)) click 1
wait_gone "$dialog" || fail "the naming dialog did not close"

# The main window stayed where it was moved to.
geometry "$main"
[ "$X,$Y" = "$moved_x,$moved_y" ] || fail "the main window moved from $moved_x,$moved_y to $X,$Y"

# --- Ctrl+Q from the main window
wait_active "$main" || fail "the keyboard did not come back to the main window after the dialog"
xdotool key ctrl+q
for _ in $(seq 1 100); do
	kill -0 "$apid" 2>/dev/null || break
	sleep 0.1
done
kill -0 "$apid" 2>/dev/null && fail "Ctrl+Q did not end the program"
wait "$apid"
status=$?
apid=""
[ "$status" -eq 0 ] || fail "the exit status is $status, not 0"
echo "ok"
exit 0
