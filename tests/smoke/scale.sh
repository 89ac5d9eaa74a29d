#!/usr/bin/env bash
# The real binary takes its scale from the desktop: Xft.dpi / 96 from the X
# resources (fractional), GDK_SCALE over it, TAMSEL_SCALE over both. Each
# run's main window is measured on the X server against the same window at
# 1x, and a click at the scaled place of the "File" title opens its menu:
# input from the screen's pixels reaches the program in its points.
# Usage: scale.sh <tamsel binary> <fixtures dir>
set -u
tamsel=$1

smoke_processes="apid xpid"
smoke_logs=("tamsel output=out")
source "$(dirname "$0")/common.sh"
need_tools Xvfb xdotool xdpyinfo xprop import convert

# The program's own visible window whose name matches; prints its id.
wait_window() {
	local id
	for _ in $(seq 1 100); do
		id=$(xdotool search --onlyvisible --pid "$apid" --name "$1" 2>/dev/null | tail -1)
		[ -n "$id" ] && { echo "$id"; return 0; }
		sleep 0.1
	done
	return 1
}

wait_exit() {
	for _ in $(seq 1 100); do
		kill -0 "$apid" 2>/dev/null || return 0
		sleep 0.1
	done
	return 1
}

# -noreset also keeps the X resources set on the root window when the last
# client goes.
start_xvfb 1600x1200
unset GDK_SCALE TAMSEL_SCALE
mkdir -p "$work/home"

# Starts tamsel with the X resources and variables given, leaves its main
# window's id in $main and its size in $width and $height.
start() {
	local resources=$1
	shift
	if [ -n "$resources" ]; then
		xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$resources"
	else
		xprop -root -remove RESOURCE_MANAGER
	fi
	env HOME="$work/home" "$@" "$tamsel" >"$work/out" 2>&1 &
	apid=$!
	main=$(wait_window '^Tamsel$') || fail "the main window did not appear ($*)"
	wait_frame "$main" || fail "the main window drew nothing ($*)"
	eval "$(xdotool getwindowgeometry --shell "$main")"
	width=$WIDTH
	height=$HEIGHT
}

quit() {
	xdotool windowfocus --sync "$main"
	xdotool key ctrl+q
	wait_exit || fail "Ctrl+Q did not end tamsel"
	wait "$apid"
	local status=$?
	apid=""
	[ "$status" -eq 0 ] || fail "tamsel exited with status $status"
}

start "" TAMSEL_SCALE=1
base_width=$width
base_height=$height
quit

# resources, variables, the scale they give
cases=(
	"Xft.dpi:	120|-|1.25"
	"Xft.dpi:	144|-|1.5"
	"Xft.dpi:	168|-|1.75"
	"Xft.dpi:	168|GDK_SCALE=2|2"
	"Xft.dpi:	168|TAMSEL_SCALE=1.25|1.25"
	"|GDK_SCALE=2|2"
)
for c in "${cases[@]}"; do
	IFS='|' read -r resources variable scale <<<"$c"
	[ "$variable" = "-" ] && variable="TAMSEL_UNUSED=1"
	start "$resources" "$variable"
	want_width=$(awk -v n="$base_width" -v s="$scale" 'BEGIN { printf "%d", n * s + 0.5 }')
	want_height=$(awk -v n="$base_height" -v s="$scale" 'BEGIN { printf "%d", n * s + 0.5 }')
	[ "$width" -eq "$want_width" ] && [ "$height" -eq "$want_height" ] \
		|| fail "with '$resources' $variable the window is ${width}x$height, not ${want_width}x$want_height"
	# The "File" title lies a few points in from the bar's left-top.
	before=$(count_windows)
	x=$(awk -v s="$scale" 'BEGIN { printf "%d", 15 * s }')
	y=$(awk -v s="$scale" 'BEGIN { printf "%d", 8 * s }')
	xdotool mousemove --window "$main" "$x" "$y" click 1
	wait_more_windows "$before" || fail "a click on File at ${x},$y (scale $scale) opened no menu"
	xdotool windowfocus --sync "$main"
	xdotool key Escape
	quit
done
echo "PASS"
