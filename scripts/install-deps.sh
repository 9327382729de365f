#!/usr/bin/env bash
# Installs the Debian packages the builds and tests need, when run as root and
# when any is missing. Pass --bench to add the optional benchmark peers, or
# --only PACKAGE... to install just those (the gallery and Python scripts do).
set -euo pipefail

if [[ "${1:-}" == "--only" ]]; then
  shift
  packages=("$@")
else
packages=(cmake make g++ pkg-config libgtest-dev googletest libbenchmark-dev
          libpng-dev libjpeg62-turbo-dev libwebp-dev libtiff-dev nlohmann-json3-dev
          g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 wine wine32:i386 clang libclang-rt-14-dev
          g++-aarch64-linux-gnu qemu-user libsimde-dev
          llvm lld zip unzip)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libopencv-dev libpixman-1-dev)
fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]] || ! command -v apt-get >/dev/null; then
  echo "missing packages: ${missing[*]} (install them, or run this as root on Debian or Ubuntu)" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
if [[ " ${missing[*]}" == *":i386"* ]]; then  # wine's 32-bit half
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
