#!/usr/bin/env bash
# The SDL backend on a real X server with no window manager: a demo window's
# menu opens in a popup that shows on the screen and its item can be chosen; a
# dialog appears where its window put it and takes the keyboard, which comes
# back to the main window when the dialog hides or closes, so that F10 and
# Ctrl+Q still work from the keyboard alone.
# Usage: menu.sh <demo binary> <fixtures dir>
set -u
shopt -s extglob
demo=$1

smoke_processes="dpid xpid"
smoke_logs=("demo output=out" "demo errors=err")
source "$(dirname "$0")/common.sh"
need_tools Xvfb xdotool import convert xdpyinfo

start_xvfb 1024x768

TAMSEL_SCALE=1 "$demo" >"$work/out" 2>"$work/err" &
dpid=$!

for _ in $(seq 1 100); do
	xdotool search --name '^Demo$' >/dev/null 2>&1 && grep -q '^file ' "$work/out" && break
	sleep 0.1
done
xdotool search --name '^Demo$' >/dev/null 2>&1 || { xwininfo -root -tree 2>&1 | head -30; xdotool search --name "^Demo$"; echo "xdotool: $?"; fail "the demo window did not appear"; }

# Waits until the demo has printed this line (count times, default once).
wait_line() {
	local want=${2:-1}
	for _ in $(seq 1 100); do
		[ "$(grep -cx "$1" "$work/out")" -ge "$want" ] && return 0
		sleep 0.1
	done
	return 1
}

# Waits until the one window reported last that it has the keyboard and the
# other (unless it is gone) that it has not. The two print from their own
# threads, in any order.
wait_active() {
	local other=main
	[ "$1" = main ] && other=dialog
	[ "${2:-}" = gone ] && other=none
	for _ in $(seq 1 100); do
		[ "$(grep -E "^$1 (in)?active\$" "$work/out" | tail -1)" = "$1 active" ] \
			&& [ "$(grep -E "^$other (in)?active\$" "$work/out" | tail -1)" != "$other active" ] \
			&& return 0
		sleep 0.1
	done
	return 1
}

# Colour of a screen pixel as "r g b".
pixel() {
	convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# Waits until the screen's pixel at x, y matches the case pattern; the
# screenshot is left in the file given and the colour in $seen.
wait_pixel() {
	local file=$1 x=$2 y=$3 pattern=$4
	for _ in $(seq 1 100); do
		if import -window root "$file" 2>/dev/null; then
			seen=$(pixel "$file" "$x" "$y")
			# shellcheck disable=SC2254
			case "$seen" in $pattern) return 0 ;; esac
		fi
		sleep 0.1
	done
	return 1
}

read -r _ fl ft fr fb < <(grep '^file ' "$work/out")
cx=$(( 100 + (${fl%.*} + ${fr%.*}) / 2 ))
cy=$(( 100 + (${ft%.*} + ${fb%.*}) / 2 ))
# A point inside the menu once open: the margin left of its first label.
mx=$(( 100 + ${fl%.*} + 5 ))
my=$(( 100 + ${fb%.*} + 1 + 10 ))

# The window's first frame: the panel grey where the menu will open.
wait_pixel "$work/before.png" "$mx" "$my" "216 216 216" \
	|| fail "window content at $mx,$my is '$seen', not the panel grey"

menu_colours="@(232 232 232|186 186 186)"
xdotool mousemove "$cx" "$cy" click 1
wait_pixel "$work/after.png" "$mx" "$my" "$menu_colours" \
	|| fail "the menu did not show at $mx,$my (colour '$seen')"

xdotool mousemove "$mx" "$my" click 1
for _ in $(seq 1 50); do
	grep -q '^chose Open' "$work/out" && break
	sleep 0.1
done
grep -q '^chose Open' "$work/out" || fail "choosing Open sent nothing"

wait_pixel "$work/closed.png" "$mx" "$my" "216 216 216" || fail "the menu stayed on screen ('$seen')"

# --- the keyboard across a dialog that hides, then closes
xdotool key ctrl+d
wait_active dialog || fail "Ctrl+D did not bring up an active dialog"
dialog=$(xdotool search --onlyvisible --name '^Demo Dialog$' 2>/dev/null | tail -1)
[ -n "$dialog" ] || fail "the dialog is not on the screen"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
[ "$X,$Y" = "500,300" ] || fail "the dialog is at $X,$Y, not at its window's frame 500,300"
xdotool key x
wait_line "dialog key x" || fail "the dialog that was shown did not get the keyboard"
xdotool key Escape
wait_line "dialog hidden" || fail "Escape did not reach the dialog"
wait_active main || fail "the main window was not activated when the dialog hid"
xdotool key ctrl+d
wait_line "dialog shown" 2 || fail "after the dialog hid, Ctrl+D did not reach the main window"
wait_active dialog || fail "the dialog shown again is not active"
xdotool key Return
wait_line "dialog closed" || fail "Enter did not reach the dialog shown again"
wait_active main gone || fail "the main window was not activated when the dialog closed"

xdotool key F10
wait_pixel "$work/keymenu.png" "$mx" "$my" "$menu_colours" \
	|| fail "after the dialog closed, F10 did not open the menu ('$seen' at $mx,$my)"
xdotool key Escape
wait_pixel "$work/keyclosed.png" "$mx" "$my" "216 216 216" || fail "Escape did not close the menu ('$seen')"

xdotool key ctrl+q
for _ in $(seq 1 50); do
	kill -0 "$dpid" 2>/dev/null || break
	sleep 0.1
done
if kill -0 "$dpid" 2>/dev/null; then
	fail "Ctrl+Q did not quit"
fi
wait "$dpid"
status=$?
dpid=""
[ "$status" -eq 0 ] || fail "the demo exited with $status"
grep -q '^quit' "$work/out" || fail "the window was not asked to quit"
echo "ok"
