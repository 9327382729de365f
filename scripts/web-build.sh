#!/usr/bin/env bash
# Builds the browser page into BUILD_DIR/web/site (default build/web/site):
# the WebAssembly module (Emscripten), the option tables and tile from the
# native tool's tables, and the static files of web/. Installs Emscripten,
# node and the build tools first when they are missing (as root, on Debian).
# Also leaves the native tool (BUILD_DIR/web/native/bin/tessary) and the
# digest program for node (BUILD_DIR/web/wasm/bin/cross_build_digest.js).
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
dpkg-query -W -f='${Status}' libpng-dev 2>/dev/null | grep -q "install ok installed" || need+=(libpng-dev)
command -v emcc >/dev/null || need+=(emscripten)
command -v node >/dev/null || need+=(nodejs)
if [[ ${#need[@]} -gt 0 ]]; then bash scripts/install-deps.sh --only "${need[@]}"; fi

configure() {  # dir, cmake arguments...
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
}
echo "=== the native tool and the page's option tables ($out/native)"
configure "$out/native" -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=OFF -DTESSARY_BUILD_BENCH=OFF
cmake --build "$out/native" -j"$jobs" --target tessary_cli web_tables tessary_web_times >"$out/native.build.log" 2>&1 ||
  { tail -40 "$out/native.build.log"; exit 1; }
echo "=== the WebAssembly module and the digest program ($out/wasm)"
configure "$out/wasm" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-wasm.cmake \
  -DTESSARY_BUILD_TESTS=ON -DTESSARY_BUILD_TOOL=OFF -DTESSARY_BUILD_BENCH=OFF
cmake --build "$out/wasm" -j"$jobs" --target tessary_web cross_build_digest >"$out/wasm.build.log" 2>&1 ||
  { tail -40 "$out/wasm.build.log"; exit 1; }

site=$out/site
rm -rf "$site"
mkdir -p "$site"
cp -r web/index.html web/app.css web/js "$site/"
cp "$out/wasm/web/tessary.mjs" "$out/wasm/web/tessary.wasm" "$out/native/web/effects.json" "$out/native/web/tiles.png" "$site/"
echo "the page: $site"
