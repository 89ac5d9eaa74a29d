#!/usr/bin/env bash
# Makes docs/screenshot.png: the main window after an image was added, taken
# from the real program on Xvfb by the smoke scenario (tests/smoke/tamsel.sh).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

"$root/scripts/setup.sh" --test
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j 6 --target tamsel smoke_list_rsrc
mkdir -p "$root/docs"
TAMSEL_SCREENSHOT="$root/docs/screenshot.png" \
	TAMSEL_LIST_RSRC="$build/tests/smoke_list_rsrc" \
	bash "$root/tests/smoke/tamsel.sh" "$build/tamsel" "${TAMSEL_FIXTURES:-$root/../shared/fixtures}"
test -s "$root/docs/screenshot.png"
echo "wrote $root/docs/screenshot.png"
