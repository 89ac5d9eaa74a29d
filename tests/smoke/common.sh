# What the smoke tests on Xvfb share; sourced by them, never run alone.
#
# A script sets, before sourcing this:
#   smoke_processes  the names of the variables that hold the pids it
#                    starts, in the order they are ended on exit
#   smoke_logs       "title=file" pairs, files in $work, that a failure
#                    prints
# and finds here a work folder ($work, removed on exit), fail, need_tools,
# start_xvfb and the waits that more than one of them uses.

# scripts/setup.sh installs every tool; a missing one is a failure, never a
# skip.
need_tools() {
	local tool
	for tool in "$@"; do
		command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed (scripts/setup.sh)"; exit 1; }
	done
}

work=$(mktemp -d)
for smoke_process in $smoke_processes; do
	printf -v "$smoke_process" '%s' ""
done
smoke_cleanup() {
	local name
	for name in $smoke_processes; do
		[ -n "${!name}" ] && kill "${!name}" 2>/dev/null
	done
	wait 2>/dev/null
	rm -rf "$work"
}
trap smoke_cleanup EXIT

fail() {
	local log
	echo "FAIL: $*"
	for log in "${smoke_logs[@]}"; do
		echo "--- ${log%%=*}"
		cat "$work/${log#*=}" 2>/dev/null
	done
	exit 1
}

# A display of our own, of the size given ("1024x768"), with any further
# Xvfb options: Xvfb picks a free number itself and reports it, so two runs
# at once (other test programs, other checkouts) never share one. -noreset:
# otherwise the server starts afresh whenever its last client leaves (each
# xdotool call), and a program connecting in that moment is refused. Sets
# xpid and DISPLAY.
start_xvfb() {
	local size=$1
	shift
	Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" \
		3>"$work/display" >"$work/xvfb.log" 2>&1 &
	xpid=$!
	for _ in $(seq 1 100); do
		[ -s "$work/display" ] && break
		sleep 0.1
	done
	[ -s "$work/display" ] || fail "Xvfb reported no display"
	export DISPLAY=":$(head -1 "$work/display")"
	unset WAYLAND_DISPLAY
	for _ in $(seq 1 100); do
		xdpyinfo >/dev/null 2>&1 && break
		sleep 0.1
	done
	xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start on $DISPLAY"
}

# Waits for a visible window whose name matches the pattern; prints its id.
wait_window() {
	local id
	for _ in $(seq 1 100); do
		id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
		[ -n "$id" ] && { echo "$id"; return 0; }
		sleep 0.1
	done
	return 1
}

# The visible window of the program with an empty title: the naming dialog.
wait_dialog() {
	local id
	for _ in $(seq 1 100); do
		for id in $(xdotool search --onlyvisible --pid "$apid" 2>/dev/null); do
			[ -z "$(xdotool getwindowname "$id" 2>/dev/null)" ] && { echo "$id"; return 0; }
		done
		sleep 0.1
	done
	return 1
}

# Waits until the window has drawn a frame: its picture holds more than one
# colour.
wait_frame() {
	for _ in $(seq 1 100); do
		if import -window "$1" "$work/frame.png" 2>/dev/null \
			&& [ "$(convert "$work/frame.png" -format %k info: 2>/dev/null)" -gt 1 ]; then
			return 0
		fi
		sleep 0.1
	done
	return 1
}

# Whether the window manager is offered a close function for the window:
# its _MOTIF_WM_HINTS (flags, functions, ...), where no functions item means
# every function, and the "all" bit means all but those listed.
offers_close() {
	local hints flags functions
	hints=$(xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/^_MOTIF_WM_HINTS([^)]*) = //p')
	[ -z "$hints" ] && return 0
	flags=$(echo "$hints" | cut -d, -f1)
	functions=$(echo "$hints" | cut -d, -f2)
	[ $((flags & 1)) -eq 0 ] && return 0
	if [ $((functions & 1)) -ne 0 ]; then
		[ $((functions & 32)) -eq 0 ]
	else
		[ $((functions & 32)) -ne 0 ]
	fi
}

# The program's visible windows (a menu's popup is one of them), and a wait
# for more than the number given.
count_windows() {
	xdotool search --onlyvisible --pid "$apid" 2>/dev/null | wc -l
}

wait_more_windows() {
	for _ in $(seq 1 100); do
		[ "$(count_windows)" -gt "$1" ] && return 0
		sleep 0.1
	done
	return 1
}
