#!/usr/bin/env bash
# Makes docs/screenshot-2x.png: the main window listing a resource file, drawn
# at twice the size as on a high-density desktop, by the headless test that
# compares the window's layout at 1x, 1.5x and 2x (tests/ui/ScaleLayoutTest.cpp).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

"$root/scripts/setup.sh" --test
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j 6 --target test_ui
mkdir -p "$root/docs"
rm -f "$root/docs/screenshot-2x.png"
TAMSEL_TEST_SCALE=2 TAMSEL_TEST_RENDER_PNG="$root/docs/screenshot-2x.png" \
	"$build/tests/test_ui" --gtest_filter=ScaleRender.MainWindowAtScale
test -s "$root/docs/screenshot-2x.png"
echo "wrote $root/docs/screenshot-2x.png"
