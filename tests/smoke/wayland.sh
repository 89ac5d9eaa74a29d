#!/usr/bin/env bash
# The real binary on Wayland: weston's headless backend as the compositor,
# no X display at all. Tamsel's main window is mapped and drawn (weston's own
# screenshot of its output shows it), and Ctrl+Q, typed on a keyboard that a
# small weston module adds to the headless seat, quits it with status 0.
# libdecor's plugin draws its title bar above it (weston leaves decorations
# to its clients). Run with SDL told to use Wayland, and with only
# WAYLAND_DISPLAY set, as on a desktop without Xwayland. Then on an output of scale 2, where Tamsel
# takes the output's scale and draws at the output's own resolution: the
# window is, pixel for pixel, what TAMSEL_SCALE=2 draws on a 1x output (a
# 1x picture stretched by the compositor would be blurred). Menus are drawn
# into their window (SDL 2.26 cannot place a Wayland popup under a menu
# title, and crashes making one while the pointer is in no window): F10
# opens the File menu there, at 1x and 2x alike, and Escape closes it; with
# a pointer, clicks on "File" and "Open Resource" open the open panel. Last, on a
# compositor with no seat at all (no keyboard, no pointer), where SDL 2.26
# would crash, Tamsel says why it cannot start and exits with status 1.
# Usage: wayland.sh <tamsel binary> <fixtures dir>
set -u
tamsel=$1
keyboard=${TAMSEL_WESTON_KEYBOARD:-$(dirname "$tamsel")/tests/smoke_weston_keyboard.so}

# scripts/setup.sh installs every tool; a missing one is a failure, never a skip.
for tool in weston weston-info weston-screenshooter convert; do
	command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed (scripts/setup.sh)"; exit 1; }
done
[ -f "$keyboard" ] || { echo "FAIL: no weston keyboard module at $keyboard (libweston-10-dev, scripts/setup.sh)"; exit 1; }
# Weston looks for a module given by a relative path in its own folder.
keyboard=$(realpath "$keyboard")

work=$(mktemp -d)
wpid=""
apid=""
cleanup() {
	[ -n "$apid" ] && kill "$apid" 2>/dev/null
	[ -n "$wpid" ] && kill "$wpid" 2>/dev/null
	wait 2>/dev/null
	rm -rf "$work"
}
trap cleanup EXIT

fail() {
	echo "FAIL: $*"
	echo "--- tamsel output"; cat "$work/out" 2>/dev/null
	echo "--- weston log"; tail -20 "$work/weston.log" 2>/dev/null
	exit 1
}

# A compositor of our own: its socket in a runtime folder of our own, so that
# runs at once never meet. A black desktop without a panel, so that whatever
# is not black on the screen is a client's.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkfifo "$work/keys"
printf '[shell]\nbackground-color=0xff000000\npanel-position=none\n' >"$work/weston.ini"
unset DISPLAY

# Starts a compositor whose one output has the scale given, ending the one
# before it; with "no-seat", without the keyboard, so with no seat at all;
# with "pointer", with a pointer beside the keyboard.
start_weston() {
	local scale=$1 seat=${2:-}
	output_scale=$scale
	local modules=--modules="$keyboard"
	[ "$seat" = no-seat ] && modules=
	local pointer=0
	[ "$seat" = pointer ] && pointer=1
	if [ -n "$wpid" ]; then
		kill "$wpid" 2>/dev/null
		wait "$wpid" 2>/dev/null
	fi
	export WAYLAND_DISPLAY=tamsel-smoke-$scale
	# --debug offers the screenshot interface to every client.
	TAMSEL_WESTON_POINTER=$pointer TAMSEL_WESTON_KEYS=$work/keys weston --backend=headless-backend.so --use-pixman \
		--width=1024 --height=768 --scale="$scale" --socket="$WAYLAND_DISPLAY" \
		--config="$work/weston.ini" --debug $modules \
		--log="$work/weston.log" >/dev/null 2>&1 &
	wpid=$!
	for _ in $(seq 1 100); do
		weston-info >"$work/info" 2>/dev/null && grep -q 'xdg_wm_base' "$work/info" \
			&& { [ "$seat" = no-seat ] || grep -q 'capabilities:.*keyboard' "$work/info"; } \
			&& break
		sleep 0.1
	done
	if [ "$seat" = no-seat ]; then
		grep -q 'xdg_wm_base' "$work/info" 2>/dev/null || fail "weston (no seat) did not start"
		grep -q 'wl_seat' "$work/info" && fail "weston started without input still offers a seat"
	else
		grep -q 'capabilities:.*keyboard' "$work/info" 2>/dev/null \
			|| fail "weston (scale $scale) did not start with a keyboard"
	fi
}

# Types a key chord: evdev codes pressed in order, released in reverse.
type_keys() {
	local code
	for code in "$@"; do echo "$code 1"; done >"$work/keys"
	for ((i = $#; i > 0; i--)); do echo "${!i} 0"; done >"$work/keys"
}
kKeyLeftCtrl=29
kKeyQ=16
kKeyEscape=1
kKeyF10=68
kButtonLeft=272

# Moves the pointer to a point of the output and clicks there.
click() {
	echo "move $1 $2" >"$work/keys"
	echo "button $kButtonLeft 1" >"$work/keys"
	echo "button $kButtonLeft 0" >"$work/keys"
}

# Takes a screenshot of the whole output into the file given.
screenshot() {
	rm -rf "$work/shot" && mkdir "$work/shot"
	(cd "$work/shot" && weston-screenshooter >/dev/null 2>&1) || return 1
	local file
	file=$(ls "$work/shot"/*.png 2>/dev/null | head -1)
	[ -n "$file" ] && mv "$file" "$1"
}

# The title bar libdecor's plugin draws above a window, in the output's
# pixels: 24 units high, near black when the window is active, with the
# title and the buttons in white.
title_height() { echo $((24 * output_scale)); }

# Whether a picture is such a title bar: mostly dark, with light text on it.
is_title_bar() {
	local dark light
	dark=$(convert "$1" -colorspace gray -threshold 20% -negate -format '%[fx:int(100*mean)]' info: 2>/dev/null)
	light=$(convert "$1" -colorspace gray -threshold 80% -format '%[fx:int(1000*mean)]' info: 2>/dev/null)
	[ "${dark:-0}" -ge 70 ] && [ "${light:-0}" -ge 5 ]
}

# Waits until the screen shows a window of at least 200 by 100 pixels that
# has drawn, under its title bar: its log mostly white, with more colours
# than white alone (the menu bar's text, the scroll bar). Prints the
# geometry of the window's content, which goes to window.png (and the title
# bar to title.png).
wait_drawn() {
	local geometry w h x y white colours title
	title=$(title_height)
	for _ in $(seq 1 100); do
		if screenshot "$work/screen.png"; then
			geometry=$(convert "$work/screen.png" -trim -format '%w %h %X %Y' info: 2>/dev/null)
			read -r w h x y <<<"$geometry"
			if [ "${w:-0}" -ge 200 ] && [ "${h:-0}" -ge $((100 + title)) ]; then
				convert "$work/screen.png" -trim +repage "$work/decorated.png" 2>/dev/null
				convert "$work/decorated.png" -crop "${w}x${title}+0+0" +repage "$work/title.png" 2>/dev/null
				convert "$work/decorated.png" -crop "${w}x$((h - title))+0+${title}" +repage \
					"$work/window.png" 2>/dev/null
				white=$(convert "$work/window.png" -fill black +opaque white -format '%[fx:int(100*mean)]' info: 2>/dev/null)
				colours=$(convert "$work/window.png" -format %k info: 2>/dev/null)
				if [ "${white:-0}" -ge 30 ] && [ "${colours:-0}" -gt 4 ] && is_title_bar "$work/title.png"; then
					echo "$w $((h - title)) $x +$((${y#+} + title))"
					return 0
				fi
			fi
		fi
		sleep 0.1
	done
	return 1
}

# The part of the screen given by a geometry ("w h x y") into a file.
screen_part() {
	local w h x y
	read -r w h x y <<<"$1"
	screenshot "$work/part-screen.png" \
		&& convert "$work/part-screen.png" -crop "${w}x${h}${x}${y}" +repage "$2" 2>/dev/null
}

# Waits until that part of the screen differs from a picture (or, with
# "same", until it is that picture again).
wait_part() {
	local geometry=$1 picture=$2 want=${3:-differs} differing
	for _ in $(seq 1 100); do
		if screen_part "$geometry" "$work/part.png"; then
			differing=$(compare -metric AE "$work/part.png" "$picture" null: 2>&1)
			if [ "$want" = same ]; then [ "$differing" = 0 ] && return 0
			else [ "$differing" != 0 ] && return 0
			fi
		fi
		sleep 0.1
	done
	return 1
}

# Waits until the screen is black again: no window of the program left.
wait_gone() {
	for _ in $(seq 1 100); do
		screenshot "$work/screen.png" \
			&& [ "$(convert "$work/screen.png" -format %k info: 2>/dev/null)" = 1 ] && return 0
		sleep 0.1
	done
	return 1
}

# Types Ctrl+Q and checks that the program ends, with status 0.
quit() {
	local how=$1 status
	type_keys $kKeyLeftCtrl $kKeyQ
	for _ in $(seq 1 100); do
		kill -0 "$apid" 2>/dev/null || break
		sleep 0.1
	done
	kill -0 "$apid" 2>/dev/null && fail "$how: Ctrl+Q did not end the program"
	wait "$apid"
	status=$?
	apid=""
	[ "$status" -eq 0 ] || fail "$how: the exit status is $status, not 0"
}

run() {
	local how=$1
	shift
	mkdir -p "$work/home"
	env "$@" HOME="$work/home" "$tamsel" >"$work/out" 2>&1 &
	apid=$!
	geometry=$(wait_drawn) || fail "$how: the main window was not mapped and drawn under a title bar"
	# The keyboard goes to the window the shell activated on mapping it.
	if [ -n "$menu_shot" ]; then
		cp "$work/window.png" "$work/closed.png"
		type_keys $kKeyF10
		wait_part "$geometry" "$work/closed.png" || fail "$how: F10 drew no menu in the window"
		kill -0 "$apid" 2>/dev/null || fail "$how: the program ended when F10 opened the menu"
		# The menu's items are all drawn before they are compared.
		sleep 0.5
		screen_part "$geometry" "$menu_shot" || fail "$how: no screenshot"
		type_keys $kKeyEscape
		wait_part "$geometry" "$work/closed.png" same \
			|| fail "$how: Escape did not close the menu and redraw the window as it was"
	fi
	quit "$how"
	wait_gone || fail "$how: a window stayed on the screen after the program ended"
	echo "ok ($how): window $geometry"
}

start_weston 1
menu_shot=""
run "SDL_VIDEODRIVER=wayland" SDL_VIDEODRIVER=wayland TAMSEL_SCALE=1
menu_shot=$work/menu-1x.png
run "WAYLAND_DISPLAY alone" -u SDL_VIDEODRIVER TAMSEL_SCALE=1
menu_shot=$work/menu-drawn-at-2.png
run "TAMSEL_SCALE=2 on a 1x output" -u SDL_VIDEODRIVER TAMSEL_SCALE=2
cp "$work/window.png" "$work/drawn-at-2.png"

start_weston 2
menu_shot=$work/menu-2x.png
run "a 2x output" -u SDL_VIDEODRIVER -u TAMSEL_SCALE -u GDK_SCALE
differing=$(compare -metric AE "$work/window.png" "$work/drawn-at-2.png" null: 2>&1)
[ "$differing" = 0 ] \
	|| fail "on a 2x output the window is not drawn at 2x: $differing pixels differ from TAMSEL_SCALE=2"
differing=$(compare -metric AE "$work/menu-2x.png" "$work/menu-drawn-at-2.png" null: 2>&1)
[ "$differing" = 0 ] \
	|| fail "on a 2x output the open menu is not drawn as at TAMSEL_SCALE=2: $differing pixels differ"

# The pointer: weston draws it, so the window is found as what changed on
# the screen when it was mapped, with the pointer parked in a corner.
start_weston 1 pointer
echo "move 0 0" >"$work/keys"
# The desktop as it stays: weston fades it in, pointer included.
rm -f "$work/desktop.png"
for _ in $(seq 1 100); do
	screenshot "$work/now.png" \
		&& read -r w h x y <<<"$(convert "$work/now.png" -trim -format '%w %h %X %Y' info: 2>/dev/null)" \
		&& [ "$x $y" = "+0 +0" ] && [ "${w:-99}" -le 32 ] && [ "${h:-99}" -le 32 ] \
		&& [ -f "$work/desktop.png" ] \
		&& [ "$(compare -metric AE "$work/now.png" "$work/desktop.png" null: 2>&1)" = 0 ] && break
	[ -f "$work/now.png" ] && mv "$work/now.png" "$work/desktop.png"
	w=""
	sleep 0.2
done
[ -n "$w" ] || fail "pointer: the desktop did not settle with the pointer in its corner"
HOME="$work/home" SDL_VIDEODRIVER=wayland TAMSEL_SCALE=1 "$tamsel" >"$work/out" 2>&1 &
apid=$!
# Prints the geometry ("w h +x +y") of what differs from the empty desktop.
changed() {
	screenshot "$work/screen.png" || return 1
	compare "$work/desktop.png" "$work/screen.png" -compose src -highlight-color white \
		-lowlight-color black "$work/changed.png" 2>/dev/null
	convert "$work/changed.png" -trim -format '%w %h %X %Y' info: 2>/dev/null
}
for _ in $(seq 1 100); do
	read -r w h x y <<<"$(changed)"
	[ "${w:-0}" -ge 200 ] && [ "${h:-0}" -ge 100 ] && break
	sleep 0.1
done
[ "${w:-0}" -ge 200 ] || fail "pointer: the main window was not mapped"
main="$w $h $x $y"
# Only the window changed: a frame of its size and its title bar, not the
# corner's pointer too.
[ "$w" -le 320 ] && [ "$h" -le $((220 + $(title_height))) ] || fail "pointer: more than the main window changed: $main"
y=+$((${y#+} + $(title_height)))
sleep 0.5
# "File" in the menu bar, then "Open Resource", the menu's second item.
click $((x + 17)) $((y + 9))
sleep 0.5
click $((x + 54)) $((y + 50))
# Back in its corner, the pointer is no change on the screen.
echo "move 0 0" >"$work/keys"
for _ in $(seq 1 100); do
	read -r w h _ <<<"$(changed)"
	[ "${w:-0}" -ge 400 ] && [ "${h:-0}" -ge 250 ] && break
	sleep 0.1
done
[ "${w:-0}" -ge 400 ] || fail "pointer: clicking File, Open Resource opened no panel ($(changed))"
type_keys $kKeyEscape
for _ in $(seq 1 100); do
	[ "$(changed)" = "$main" ] && break
	sleep 0.1
done
[ "$(changed)" = "$main" ] || fail "pointer: Escape did not close the open panel"
# Weston gives the keyboard back to no window when one goes (and has no
# protocol through which a program may ask for it): a click in the log does.
click $((x + 100)) $((y + 100))
quit pointer
echo "ok (pointer): File, Open Resource opened the panel; window $main"

start_weston 1 no-seat
for driver in wayland ""; do
	HOME="$work/home" SDL_VIDEODRIVER=$driver timeout 20 "$tamsel" >"$work/out" 2>&1
	status=$?
	[ "$status" -eq 1 ] || fail "no seat, SDL_VIDEODRIVER='$driver': the exit status is $status, not 1"
	grep -q '^tamsel: cannot open a display: the Wayland compositor offers no keyboard or pointer$' \
		"$work/out" || fail "no seat, SDL_VIDEODRIVER='$driver': no message saying why"
done
echo "ok (no seat): status 1 and the reason"
exit 0
