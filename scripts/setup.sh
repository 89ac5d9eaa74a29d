#!/usr/bin/env bash
# Installs the Debian packages Tamsel needs, skipping those already present.
# Uses sudo when not run as root.
#   setup.sh          what building and running Tamsel need (make run)
#   setup.sh --test   that, and every tool the tests use (make test)
#   setup.sh --bench  that, the test tools, and the tools the benchmarks
#                     compare against (make bench)
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libcairo2-dev libpango1.0-dev
  libpng-dev libjpeg62-turbo-dev libwebp-dev libgdk-pixbuf-2.0-dev libdeflate-dev
  # tamsel-res reads resource definitions (TOML).
  libtomlplusplus-dev
  # tamsel-res list --json writes JSON through nlohmann/json.
  nlohmann-json3-dev
  # AVIF, HEIF and JPEG XL images.
  libavif-dev libheif-dev libjxl-dev
  fonts-dejavu-core
  # Names in any script: Japanese, Chinese and Korean, and colour emoji.
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  # The title bar and border of the window on a Wayland compositor that
  # leaves decorations to its clients.
  libdecor-0-plugin-1-cairo
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libspng-dev
  xvfb xdotool imagemagick x11-utils util-linux
  weston libweston-10-dev openbox
  clang libclang-rt-14-dev
  desktop-file-utils appstream man-db shared-mime-info xdg-utils librsvg2-bin libfile-mimeinfo-perl dpkg-dev file
  lintian
  # A JSON parser other than ours, to read the JSON listing back.
  python3
  # tamsel-res's completion is tested with its functions loaded and without.
  bash-completion
  # The reference decoders (and encoders) of AVIF, HEIF and JPEG XL.
  libavif-bin libheif-examples libjxl-tools
)
# The benchmarks compare against tools the tests never need.
bench_packages=(libvips-tools imagemagick)

case "${1:-}" in
  "") ;;
  --test) packages+=("${test_packages[@]}") ;;
  --bench) packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
  *) echo "usage: $0 [--test | --bench]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq || true
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
