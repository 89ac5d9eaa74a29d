#!/usr/bin/env bash
# Builds the .deb, installs it with apt-get, starts the installed tamsel under
# Xvfb, quits it through its File menu, and removes the package again.
# It changes the system (installs and removes a package), so it is not part
# of `make test`; run it as root or with sudo rights.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target tamsel tamsel-res
(cd "$build" && rm -f tamsel_*.deb && cpack -G DEB >/dev/null 2>&1)
deb=$(ls "$build"/tamsel_*.deb)
$sudo apt-get install -y "$deb" >/dev/null
for f in /usr/bin/tamsel-res /usr/share/man/man1/tamsel-res.1.gz \
	/usr/share/bash-completion/completions/tamsel-res /usr/share/thumbnailers/tamsel-res.thumbnailer; do
	[ -e "$f" ] || [ -e "${f%.gz}" ] || { echo "FAIL: the .deb does not hold $f"; exit 1; }
done
env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/tamsel-res --version >/dev/null \
	|| { echo "FAIL: the installed tamsel-res does not run"; exit 1; }

display=":$((100 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

DISPLAY=$display /usr/bin/tamsel &
app=$!
for _ in $(seq 50); do DISPLAY=$display xdotool search --name '^Tamsel$' >/dev/null 2>&1 && break; sleep 0.1; done
# File is at (67, 59) on screen; Quit is the menu's last item.
DISPLAY=$display xdotool mousemove 67 59 click 1
sleep 0.5
DISPLAY=$display xdotool mousemove 75 178 click 1
status=0
wait $app || status=$?
$sudo apt-get remove -y tamsel >/dev/null
if [ -e /usr/bin/tamsel ]; then echo "FAIL: /usr/bin/tamsel left behind"; exit 1; fi
[ $status -eq 0 ] || { echo "FAIL: tamsel exited with $status"; exit 1; }
echo "the .deb installs (tamsel-res, its man page, completion and thumbnailer with it), the installed tamsel starts and quits with status 0, and it removes cleanly"
