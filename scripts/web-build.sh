#!/usr/bin/env bash
# Builds the browser page into BUILD_DIR/web/site (default build/web/site):
# the WebAssembly module (Emscripten: the ten functions and the styles
# library) and the static files of web/. Installs Emscripten, node and the
# build tools first when they are missing (as root, on Debian). Also leaves
# the page tests' native side (BUILD_DIR/web/native/bin/tessary_web_style and
# the tool, BUILD_DIR/web/native/bin/tessary) and the digest programs for
# node (BUILD_DIR/web/wasm/bin/cross_build_digest.js, style_digest.js).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p "${BUILD_DIR:-build}/web"
out=$(cd "${BUILD_DIR:-build}/web" && pwd)
jobs=${JOBS:-8}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || need+=(make)
command -v g++ >/dev/null || need+=(g++)
command -v pkg-config >/dev/null || need+=(pkg-config)
# The picture libraries for the native side (the tool's picture files),
# nlohmann-json for the styles library, the GoogleTest sources for the unit
# tests and the digest programs built for node.
for package in libpng-dev libjpeg62-turbo-dev libwebp-dev libtiff-dev nlohmann-json3-dev googletest; do
  dpkg-query -W -f='${Status}' $package 2>/dev/null | grep -q "install ok installed" || need+=($package)
done
command -v emcc >/dev/null || need+=(emscripten)
command -v node >/dev/null || need+=(nodejs)
if [[ ${#need[@]} -gt 0 ]]; then bash scripts/install-deps.sh --only "${need[@]}"; fi

configure() {  # dir, cmake arguments...
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
}
echo "=== the native side: the styles library on the page's documents, and the tool ($out/native)"
configure "$out/native" -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=OFF -DTESSARY_BUILD_BENCH=OFF
cmake --build "$out/native" -j"$jobs" --target tessary_cli tessary_web_style tessary_web_bench >"$out/native.build.log" 2>&1 ||
  { tail -40 "$out/native.build.log"; exit 1; }
echo "=== the WebAssembly module and the digest programs ($out/wasm)"
# The toolchain file's flags are read when a build folder is first made.
if [[ cmake/emscripten-wasm.cmake -nt "$out/wasm/CMakeCache.txt" || web/native/charconv_compat.h -nt "$out/wasm/CMakeCache.txt" ]]; then
  rm -rf "$out/wasm"
fi
mkdir -p "$out/wasm"
configure "$out/wasm" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-wasm.cmake \
  -DTESSARY_BUILD_TESTS=ON -DTESSARY_BUILD_TOOL=OFF -DTESSARY_BUILD_BENCH=OFF
cmake --build "$out/wasm" -j"$jobs" --target tessary_web cross_build_digest style_digest tessary_web_bench >"$out/wasm.build.log" 2>&1 ||
  { tail -40 "$out/wasm.build.log"; exit 1; }

site=$out/site
rm -rf "$site"
mkdir -p "$site"
cp -r web/index.html web/app.css web/js "$site/"
cp "$out/wasm/web/tessary.mjs" "$out/wasm/web/tessary.wasm" "$site/"
echo "the page: $site"
