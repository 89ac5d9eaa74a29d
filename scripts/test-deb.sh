#!/usr/bin/env bash
# Builds the .deb, installs it with apt-get (with what it recommends, as a
# user gets it), checks that man finds its gzipped pages and that the licence
# and changelog are in place, starts the installed tamsel under Xvfb, quits it
# through its File menu, and removes the package again. What lintian says
# about the same .deb is the test install_deb.
# It changes the system (installs and removes a package), so it is not part
# of `make test`; run it as root or with sudo rights.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target tamsel tamsel-res tamsel_docs
(cd "$build" && rm -f tamsel_*.deb && cpack -G DEB >/dev/null 2>&1)
deb=$(ls "$build"/tamsel_*.deb)
# What it brings with it (dependencies, recommended fonts and loaders) goes
# again with it, so the machine is left as it was found. Asked of apt for this
# install alone, so a package someone else installs meanwhile stays.
brought=$($sudo apt-get install -s "$deb" | awk '$1 == "Inst" && $2 != "tamsel" { print $2 }')
$sudo apt-get install -y "$deb" >/dev/null
for f in /usr/bin/tamsel-res /usr/share/man/man1/tamsel.1.gz /usr/share/man/man1/tamsel-res.1.gz \
	/usr/share/bash-completion/completions/tamsel-res /usr/share/thumbnailers/tamsel-res.thumbnailer \
	/usr/share/doc/tamsel/copyright /usr/share/doc/tamsel/changelog.gz; do
	[ -e "$f" ] || { echo "FAIL: the .deb does not hold $f"; exit 1; }
done
for page in tamsel tamsel-res; do
	found=$(man -w "$page" 2>/dev/null || true)
	[ "$found" = "/usr/share/man/man1/$page.1.gz" ] || { echo "FAIL: man -w $page gives '$found'"; exit 1; }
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
# shellcheck disable=SC2086
$sudo apt-get remove -y tamsel $brought >/dev/null
if [ -e /usr/bin/tamsel ]; then echo "FAIL: /usr/bin/tamsel left behind"; exit 1; fi
[ $status -eq 0 ] || { echo "FAIL: tamsel exited with $status"; exit 1; }
echo "the .deb installs (tamsel-res, the gzipped man pages, completion, thumbnailer, copyright and changelog with it), the installed tamsel starts and quits with status 0, and it removes cleanly"
