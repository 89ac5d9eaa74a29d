#!/usr/bin/env bash
# Installs into a temporary DESTDIR, checks the tree, validates the desktop
# entry (without hints) and AppStream data, and checks that the installed
# MIME definition names resource files application/x-be-resource.
# usage: install.sh <build dir> <make_rsrc binary> <fixtures dir>
set -euo pipefail
build=$1 make_rsrc=$2 fixtures=${TAMSEL_FIXTURES:-$3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dest=$work/dest

# scripts/setup.sh installs every tool used here; a missing one fails.
for tool in desktop-file-validate appstreamcli man update-mime-database xdg-mime file; do
	command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup.sh)"; exit 1; }
done

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
fail=0
for f in usr/bin/tamsel \
	usr/share/applications/tamsel.desktop \
	usr/share/metainfo/io.github.tamsel.Tamsel.metainfo.xml \
	usr/share/mime/packages/tamsel.xml \
	usr/share/icons/hicolor/scalable/apps/tamsel.svg \
	usr/share/man/man1/tamsel.1.gz \
	usr/bin/tamsel-res \
	usr/share/man/man1/tamsel-res.1.gz \
	usr/share/bash-completion/completions/tamsel-res \
	usr/share/thumbnailers/tamsel-res.thumbnailer \
	usr/share/doc/tamsel/copyright \
	usr/share/doc/tamsel/changelog.gz; do
	[ -e "$dest/$f" ] || { echo "missing: $f"; fail=1; }
done
for s in 16 32 48 64 128 256; do
	f=usr/share/icons/hicolor/${s}x${s}/apps/tamsel.png
	[ -e "$dest/$f" ] || { echo "missing: $f"; fail=1; continue; }
	dims=$(file -b "$dest/$f" | grep -o "[0-9]* x [0-9]*" | tr -d ' ')
	[ "$dims" = "${s}x${s}" ] || { echo "wrong size $dims: $f"; fail=1; }
done
[ -x "$dest/usr/bin/tamsel" ] || { echo "tamsel is not executable"; fail=1; }
[ -x "$dest/usr/bin/tamsel-res" ] || { echo "tamsel-res is not executable"; fail=1; }
# The installed command line runs with no display at all.
if ! env -u DISPLAY -u WAYLAND_DISPLAY "$dest/usr/bin/tamsel-res" --version >/dev/null; then
	echo "the installed tamsel-res does not run"; fail=1
fi
bash -n "$dest/usr/share/bash-completion/completions/tamsel-res" || { echo "completion: syntax"; fail=1; }

# Not even a hint: each one is something a menu shows wrongly.
out=$(desktop-file-validate "$dest/usr/share/applications/tamsel.desktop" 2>&1 || echo "(status $?)")
[ -z "$out" ] || { echo "desktop-file-validate: $out"; fail=1; }
appstreamcli validate --no-net "$dest/usr/share/metainfo/io.github.tamsel.Tamsel.metainfo.xml" >/dev/null \
	|| { echo "appstreamcli validate failed"; fail=1; }
# The man pages are gzipped here as in the package.
for page in tamsel.1 tamsel-res.1; do
	[ ! -e "$dest/usr/share/man/man1/$page" ] || { echo "man: $page is installed uncompressed"; fail=1; }
	warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$dest/usr/share/man/man1/$page.gz" 2>&1 >/dev/null || true)
	[ -z "$warnings" ] || { echo "man $page: $warnings"; fail=1; }
done

# The MIME type, by glob and by magic (a name without the extension).
{
	mkdir -p "$work/xdg/mime/packages"
	cp "$dest/usr/share/mime/packages/tamsel.xml" "$work/xdg/mime/packages/"
	update-mime-database "$work/xdg/mime" >/dev/null 2>&1
	export XDG_DATA_DIRS="$work/xdg:/usr/share" XDG_DATA_HOME="$work/xdg" XDG_CURRENT_DESKTOP=X-Generic
	"$make_rsrc" "$work/created.rsrc"
	"$make_rsrc" "$work/created-no-extension"
	check() {
		got=$(xdg-mime query filetype "$1" 2>/dev/null | cut -d';' -f1)
		[ "$got" = application/x-be-resource ] || { echo "xdg-mime: $1 is '$got'"; fail=1; }
	}
	check "$work/created.rsrc"
	check "$work/created-no-extension"
	for f in "$fixtures/rsrc/stopwatch.rsrc" "$fixtures/rsrc/becasso.rsrc"; do
		[ -f "$f" ] || { echo "fixture missing: $f"; fail=1; }
	done
	if [ $fail -eq 0 ]; then
		cp "$fixtures/rsrc/stopwatch.rsrc" "$work/stopwatch"
		check "$work/stopwatch"
		check "$fixtures/rsrc/becasso.rsrc"
	fi
}
[ $fail -eq 0 ] && echo "install tree, desktop entry, AppStream data and MIME type: ok"
exit $fail
