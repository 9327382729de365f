#!/usr/bin/env bash
# Builds the library and the tessary tool, then renders the effects gallery:
#   bash scripts/demo.sh [--out DIR]   renders into DIR (default: gallery)
#   bash scripts/demo.sh --docs        refreshes the README pictures in docs/gallery
# On a fresh Debian or Ubuntu machine, run as root to have the compiler,
# CMake and the picture libraries installed when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --only cmake make g++ pkg-config libpng-dev libjpeg62-turbo-dev libwebp-dev libtiff-dev nlohmann-json3-dev

build=build/demo
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=OFF -DTESSARY_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tessary_cli -j"${JOBS:-$(nproc)}"

if [[ "${1:-}" == "--docs" ]]; then
  "$build/bin/tessary" demo --out "$build/gallery"
  mkdir -p docs/gallery
  for f in drop-shadow-1-transparent inner-shadow-opaque stroke-1-opaque gloss-transparent color-fill-opaque \
           bevel-3-transparent gradient-fill-2-opaque pattern-fill-1-opaque gradient-presets gradient-variants \
           blend-modes contours; do
    cp "$build/gallery/$f.png" docs/gallery/
  done
  echo "refreshed docs/gallery"
  exit 0
fi
args=("$@")
[[ ${#args[@]} -eq 0 ]] && args=(--out gallery)
"$build/bin/tessary" demo "${args[@]}"
