#!/usr/bin/env bash
# The real binary on a real X server, driven by xdotool alone: a new file
# through the save panel, a PNG added with an ID typed as four letters, Ctrl+Q;
# then the file written is listed and checked. Also: with no display at all the
# binary says so in one line and exits 1, and so it does, at once, when the
# display named has no server. Run from the build tree, with nothing
# installed, the main window has its icon. The main window, which has no close
# box, tells the window manager so; the save panel, which has one, does not.
# With TAMSEL_SCREENSHOT=<file.png> set, the main window after the add is
# saved there (scripts/screenshot.sh makes docs/screenshot.png so).
# Usage: tamsel.sh <tamsel binary> <fixtures dir>
set -u
tamsel=$1
fixtures=${TAMSEL_FIXTURES:-$2}
lister=${TAMSEL_LIST_RSRC:-$(dirname "$tamsel")/tests/smoke_list_rsrc}
png=$fixtures/images/png/basn2c08.png

smoke_processes="apid xpid"
smoke_logs=("tamsel output=out")
source "$(dirname "$0")/common.sh"
need_tools Xvfb xdotool xdpyinfo xprop import convert
# A missing fixture is a failure too.
[ -f "$png" ] || { echo "FAIL: fixture missing: $png"; exit 1; }
[ -x "$lister" ] || { echo "FAIL: no resource lister at $lister"; exit 1; }

# --- no display: one line, status 1
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" "$tamsel" >"$work/nodisplay" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "without a display the exit status is $status, not 1"
lines=$(wc -l <"$work/nodisplay")
[ "$lines" -eq 1 ] || fail "without a display it printed $lines lines: $(cat "$work/nodisplay")"

# --- a display that names no server: the same, and at once (SDL must not
# fall back to a driver that shows nothing and run on unseen). The number is
# one no server of this machine listens on.
dead=990
while [ -e "/tmp/.X11-unix/X$dead" ]; do dead=$((dead + 1)); done
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$dead" HOME="$work" \
	timeout 5 "$tamsel" >"$work/deaddisplay" 2>&1
status=$?
[ "$status" -ne 124 ] || fail "with DISPLAY=:$dead (no server) the program did not end"
[ "$status" -eq 1 ] || fail "with DISPLAY=:$dead (no server) the exit status is $status, not 1"
lines=$(wc -l <"$work/deaddisplay")
[ "$lines" -eq 1 ] || fail "with DISPLAY=:$dead (no server) it printed $lines lines: $(cat "$work/deaddisplay")"
grep -q "cannot open a display" "$work/deaddisplay" \
	|| fail "with DISPLAY=:$dead (no server) the message is: $(cat "$work/deaddisplay")"

start_xvfb 1024x768

# Nothing installed anywhere the program looks: the build tree's binary
# still finds its icon.
mkdir -p "$work/home" "$work/nothing"
HOME="$work/home" XDG_DATA_HOME="$work/nothing" XDG_DATA_DIRS="$work/nothing" TAMSEL_SCALE=1 \
	"$tamsel" >"$work/out" 2>&1 &
apid=$!
main=$(wait_window '^Tamsel$') || fail "the main window did not appear"
wait_frame "$main" || fail "the main window drew nothing"

# --- the icon, run from the build tree
icon=$(xprop -id "$main" -notype 32c _NET_WM_ICON 2>/dev/null | sed -n 's/^_NET_WM_ICON = //p' | cut -d, -f1,2 | tr -d ' ')
[ "$icon" = "64,64" ] || fail "the main window has no 64 by 64 icon run from the build tree (_NET_WM_ICON: '$icon')"

# --- the main window has no close box, and says so to the window manager
offers_close "$main" \
	&& fail "the main window offers a close function: $(xprop -id "$main" _MOTIF_WM_HINTS)"

# --- File > New Resource (F10 opens "File" at its first item), then the path
target=$work/home/smoke.rsrc
xdotool windowfocus --sync "$main"
shown=$(count_windows)
xdotool key F10
wait_more_windows "$shown" || fail "F10 did not open the File menu"
xdotool key Return
panel=$(wait_window '^Tamsel: Save$') || fail "the save panel did not appear"
# A panel's close box cancels it: that one is offered.
offers_close "$panel" \
	|| fail "the save panel offers no close function: $(xprop -id "$panel" _MOTIF_WM_HINTS)"
xdotool windowfocus --sync "$panel"
xdotool key ctrl+l ctrl+l
xdotool type --delay 10 "$target"
# The first Enter takes the typed path (folder and name), the second saves;
# the panel handles its keys in order.
xdotool key Return Return
for _ in $(seq 1 50); do [ -s "$target" ] && break; sleep 0.1; done
[ -s "$target" ] || fail "no file was created at $target"

# --- File > Add BBitmap... (with a file open the first enabled item is
# "Close Resource"; the add item is the next one)
xdotool windowfocus --sync "$main"
shown=$(count_windows)
xdotool key F10
wait_more_windows "$shown" || fail "F10 did not open the File menu"
xdotool key Down Return
panel=$(wait_window '^Tamsel: Open$') || fail "the open panel did not appear"
xdotool windowfocus --sync "$panel"
xdotool key ctrl+l ctrl+l
xdotool type --delay 10 "$png"
xdotool key Return
dialog=$(wait_dialog) || fail "the naming dialog did not appear"

# The main window as it is before the add, to see its next frame by.
import -window "$main" "$work/before-add.png" 2>/dev/null || fail "no picture of the main window"

# Tab reaches the name field, then the ID field; its "0" gives way to ICON.
xdotool windowfocus --sync "$dialog"
xdotool key Tab Tab End BackSpace
xdotool type --delay 10 ICON
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# "OK" sits in the bottom right corner, 5 units in.
xdotool mousemove $((X + WIDTH - 20)) $((Y + HEIGHT - 12)) click 1
for _ in $(seq 1 50); do
	xdotool search --onlyvisible --pid "$apid" 2>/dev/null | grep -qx "$dialog" || break
	sleep 0.1
done
xdotool search --onlyvisible --pid "$apid" 2>/dev/null | grep -qx "$dialog" \
	&& fail "the naming dialog did not close"

if [ -n "${TAMSEL_SCREENSHOT:-}" ]; then
	# The add's lines in the log: a frame that differs from the one before
	# the add and stays as it is.
	shot=""
	previous=""
	for _ in $(seq 1 100); do
		import -window "$main" "$work/after-add.png" 2>/dev/null || continue
		sum=$(md5sum <"$work/after-add.png")
		if ! cmp -s "$work/after-add.png" "$work/before-add.png" && [ "$sum" = "$previous" ]; then
			shot=done
			break
		fi
		previous=$sum
		sleep 0.1
	done
	[ -n "$shot" ] || fail "the main window showed no settled frame after the add"
	cp "$work/after-add.png" "$TAMSEL_SCREENSHOT" || fail "cannot write $TAMSEL_SCREENSHOT"
fi

# --- Ctrl+Q
xdotool windowfocus --sync "$main"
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

# --- the file written
listing=$("$lister" "$target") || fail "the file written is not a resource file"
expected="0 'RAWT' $((0x49434F4E)) \"basn2c08.png\" "
case "$listing" in
	"$expected"*" archive: BBitmap 32x32") ;;
	*) fail "unexpected listing: $listing" ;;
esac
[ "$(echo "$listing" | wc -l)" -eq 1 ] || fail "more than one resource: $listing"
echo "ok: $listing"
exit 0
