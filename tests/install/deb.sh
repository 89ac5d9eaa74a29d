#!/usr/bin/env bash
# Builds the .deb as `make package` does (into a temporary folder, so the
# build's own package is left alone), runs lintian on it and fails on any
# error or warning, then checks what the package holds: the licence in the
# machine-readable copyright format and the same as LICENSE, a changelog for
# the package's version, the man pages gzipped and the same as their sources,
# a desktop entry that validates without even a hint, AppStream data that
# validates, the recommended fonts, and the same files as `cmake --install`.
# usage: deb.sh <build dir> <source dir> <cmake> <cpack>
set -euo pipefail
build=$1 source=$2 cmake=$3 cpack=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# scripts/setup.sh installs every tool used here; a missing one fails.
for tool in lintian dpkg-deb dpkg-parsechangelog desktop-file-validate appstreamcli man gzip cmp; do
	command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup.sh)"; exit 1; }
done
for tool in "$cmake" "$cpack"; do [ -x "$tool" ] || { echo "FAIL: no $tool"; exit 1; }; done

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 \
	|| { cat "$work/cpack.log"; echo "FAIL: cpack could not build the .deb"; exit 1; }
debs=("$work"/pkg/tamsel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single tamsel_*.deb"; exit 1; }
deb=${debs[0]}
fail=0

# No configuration file may hide a tag; "running with root privileges" is
# lintian's own notice on stderr, not a tag about the package.
status=0
lintian --no-cfg --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || status=$?
tags=$(grep -E '^[EW]: ' "$work/lintian.log" || true)
if [ $status -ne 0 ] || [ -n "$tags" ]; then
	cat "$work/lintian.log"; echo "FAIL: lintian (status $status)"; fail=1
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)

# A tag is overridden only where it plainly does not apply, and says why.
overrides=$root/usr/share/lintian/overrides/tamsel
if [ -e "$overrides" ]; then
	awk 'BEGIN { c = 0 } /^#/ { c = 1; next } /^[[:space:]]*$/ { next }
		{ if (!c) { print "override without a comment saying why: " $0; bad = 1 } c = 0 }
		END { exit bad }' "$overrides" || fail=1
fi

# The copyright file: machine-readable, MIT, the same notice and text as LICENSE.
doc=$root/usr/share/doc/tamsel
copyright=$doc/copyright
if [ ! -f "$copyright" ]; then
	echo "missing: usr/share/doc/tamsel/copyright"; fail=1
else
	head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
		|| { echo "copyright: not in the machine-readable format"; fail=1; }
	awk '/^Files: \*$/ { f = 1 } f && /^$/ { exit } f' "$copyright" >"$work/files"
	grep -qx 'License: MIT' "$work/files" || { echo "copyright: Files: * is not under MIT"; fail=1; }
	holder=$(sed -n 's/^Copyright: //p' "$work/files")
	grep -qx "Copyright (c) $holder" "$source/LICENSE" \
		|| { echo "copyright: holder '$holder' is not the one in LICENSE"; fail=1; }
	# The stand-alone licence paragraph, unfolded back into plain text.
	awk 'p && /^[^ ]/ { exit } p { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
		/^License: MIT$/ && prev == "" { p = 1 } { prev = $0 }' "$copyright" >"$work/licence-text"
	sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" >"$work/licence-expected"
	if [ ! -s "$work/licence-expected" ] || ! cmp -s "$work/licence-text" "$work/licence-expected"; then
		diff "$work/licence-expected" "$work/licence-text" || true
		echo "copyright: the MIT text differs from LICENSE"; fail=1
	fi
fi

# A native package's changelog, whose newest entry is this version.
if [ ! -f "$doc/changelog.gz" ]; then
	echo "missing: usr/share/doc/tamsel/changelog.gz"; fail=1
else
	gzip -dc "$doc/changelog.gz" >"$work/changelog"
	got=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1 || true)
	[ "$got" = "$version" ] || { echo "changelog: newest entry is '$got', the package is $version"; fail=1; }
fi

# Man pages only gzipped, each the page from the sources.
for page in tamsel.1 tamsel-res.1; do
	man1=$root/usr/share/man/man1
	[ ! -e "$man1/$page" ] || { echo "man: $page is installed uncompressed"; fail=1; }
	[ -f "$man1/$page.gz" ] || { echo "missing: usr/share/man/man1/$page.gz"; fail=1; continue; }
	gzip -dc "$man1/$page.gz" | cmp -s - "$source/data/$page" \
		|| { echo "man: $page.gz is not data/$page"; fail=1; }
	warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$man1/$page.gz" 2>&1 >/dev/null || true)
	[ -z "$warnings" ] || { echo "man $page: $warnings"; fail=1; }
done

out=$(desktop-file-validate "$root/usr/share/applications/tamsel.desktop" 2>&1 || echo "(status $?)")
[ -z "$out" ] || { echo "desktop-file-validate: $out"; fail=1; }
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.tamsel.Tamsel.metainfo.xml" >"$work/as.log" 2>&1 \
	|| { cat "$work/as.log"; echo "appstreamcli validate failed"; fail=1; }

# Japanese, Chinese and Korean names and emoji need the Noto fonts, and a
# title bar on a Wayland compositor that leaves it to its clients libdecor's
# plugin.
recommends=$(field Recommends)
for package in fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji libdecor-0-plugin-1-cairo; do
	grep -qE "(^|, )$package(,|$)" <<<"$recommends" || { echo "Recommends lacks $package: $recommends"; fail=1; }
done

# The package and the plain install tree hold the same files.
DESTDIR=$work/tree "$cmake" --install "$build" --prefix /usr >/dev/null
(cd "$root" && find . ! -type d | sort) >"$work/in-deb"
(cd "$work/tree" && find . ! -type d | sort) >"$work/in-tree"
if ! cmp -s "$work/in-deb" "$work/in-tree"; then
	diff "$work/in-tree" "$work/in-deb" || true
	echo "the .deb and cmake --install hold different files"; fail=1
fi

[ $fail -eq 0 ] && echo "the .deb: lintian clean, copyright (MIT, as LICENSE), changelog $version, man pages gzipped, desktop entry and AppStream data valid, Noto fonts recommended, same files as the install tree"
exit $fail
