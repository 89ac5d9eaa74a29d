#!/usr/bin/env bash
# Makes docs/screenshot.png: the main window after an image was added, drawn
# on the headless display by a scenario of the whole-program tests.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target test_ui
mkdir -p "$root/docs"
TAMSEL_SCREENSHOT="$root/docs/screenshot.png" \
	"$build/tests/test_ui" --gtest_filter='TamselScreenshot.MainWindowAfterAnAdd'
test -s "$root/docs/screenshot.png"
echo "wrote $root/docs/screenshot.png"
