#!/usr/bin/env bash
# Screenshots of an open panel and of an alert on the real (SDL) display,
# under Xvfb: /tmp/tamsel-panel.png and /tmp/tamsel-alert.png. Not run by
# ctest. Usage: tests/controls/screenshots.sh [build-dir]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build-screenshots}"

for tool in Xvfb xdotool import xdpyinfo; do
	command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is missing" >&2; exit 1; }
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target platform_filepanel >/dev/null
demo="$build/screenshot_demo"
g++ -std=c++20 -O1 -Wno-multichar -I"$root/platform" "$here/screenshot_demo.cc" -o "$demo" \
	"$build/libplatform_filepanel.a" "$build/libplatform_interface.a" "$build/libplatform_translation.a" \
	"$build/libplatform_storage.a" "$build/libplatform_app.a" "$build/libplatform_support.a" \
	$(pkg-config --libs sdl2 pangocairo pangoft2 fontconfig cairo libpng libjpeg libwebp libwebpdemux gdk-pixbuf-2.0) \
	-lpthread

# Without a working SDL backend, the headless display takes the pictures.
if [ "${TAMSEL_SCREENSHOT_HEADLESS:-}" = 1 ]; then
	"$demo" panel /tmp/tamsel-panel.png
	"$demo" alert /tmp/tamsel-alert.png
	echo "wrote /tmp/tamsel-panel.png and /tmp/tamsel-alert.png (headless display)"
	exit 0
fi

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
demo_pid=""
cleanup() {
	[ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
	kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Shoots the window titled $2 of the demo run as "$1" into $3.
shoot() {
	"$demo" "$1" &
	demo_pid=$!
	local id=""
	for _ in $(seq 100); do
		id="$(xdotool search --name "^$2\$" 2>/dev/null | head -n1 || true)"
		[ -n "$id" ] && break
		sleep 0.1
	done
	[ -n "$id" ] || { echo "screenshots.sh: no window \"$2\"" >&2; exit 1; }
	sleep 1
	if [ "$1" = panel ]; then
		# Show a selection of two rows, as a user picking files would.
		xdotool key --window "$id" Down Down shift+Down
		sleep 0.5
	fi
	import -window root "$3"
	kill "$demo_pid" 2>/dev/null || true
	wait "$demo_pid" 2>/dev/null || true
	demo_pid=""
}

shoot panel "Tamsel: Open" /tmp/tamsel-panel.png
shoot alert "FileError" /tmp/tamsel-alert.png
echo "wrote /tmp/tamsel-panel.png and /tmp/tamsel-alert.png"
