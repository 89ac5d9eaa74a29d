#!/usr/bin/env bash
# Makes docs/panel-openbox.png: the save panel open over the main window
# under openbox, taken from the real program on Xvfb by the window manager's
# smoke scenario (tests/smoke/openbox.sh).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

"$root/scripts/setup.sh" --test
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j 6 --target tamsel
mkdir -p "$root/docs"
TAMSEL_SCREENSHOT="$root/docs/panel-openbox.png" \
	bash "$root/tests/smoke/openbox.sh" "$build/tamsel" "${TAMSEL_FIXTURES:-$root/../shared/fixtures}"
test -s "$root/docs/panel-openbox.png"
echo "wrote $root/docs/panel-openbox.png"
