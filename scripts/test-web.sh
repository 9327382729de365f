#!/usr/bin/env bash
# The browser page's tests: builds the WebAssembly module, the native side
# and the page (scripts/web-build.sh), installs puppeteer-core below the build
# folder (npm ci; it drives Debian's chromium, no browser is downloaded) and
# runs the kernels' and the styles library's unit tests in node, then
# web/test/*.test.mjs with node's test runner: both golden digests in node,
# the page's PNG reader against the tool's, the page in headless Chromium
# through its own controls against the native styles library and the tool,
# and the speed figures (printed). Installs emscripten, chromium, nodejs and
# npm when missing (as root, on Debian). Screenshots go to
# BUILD_DIR/web/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p "${BUILD_DIR:-build}/web"
out=$(cd "${BUILD_DIR:-build}/web" && pwd)
export BUILD_DIR=$(dirname "$out")

need=()
command -v chromium >/dev/null || need+=(chromium)
command -v emcc >/dev/null || need+=(emscripten)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
if [[ ${#need[@]} -gt 0 ]]; then bash scripts/install-deps.sh --only "${need[@]}"; fi

bash scripts/web-build.sh

echo "=== puppeteer-core ($out/npm)"
mkdir -p "$out/npm"
cp web/package.json web/package-lock.json "$out/npm/"
if ! cmp -s web/package-lock.json "$out/npm/node_modules/.installed-lock.json" 2>/dev/null; then
  (cd "$out/npm" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  cp web/package-lock.json "$out/npm/node_modules/.installed-lock.json"
fi

echo "=== the unit tests of the kernels and the styles library in node"
wasm_tests=(bevel composite dispatch effects fill frame mask)
cmake --build "$out/wasm" -j"${JOBS:-8}" --target "${wasm_tests[@]/#/test_}" test_style >"$out/wasm-tests.build.log" 2>&1 ||
  { tail -40 "$out/wasm-tests.build.log"; exit 1; }
# The page's module has no threads: the tests that start threads stay
# native (the frame's threaded Parallel; the split passes' Split* suites,
# which run on the tests' threaded Parallel; the styles library's thread
# tests).
threaded='Parallel.RangesCoverOnceOnGrainsWithSlotsInRange:Split*'
for t in "${wasm_tests[@]}"; do
  node "$out/wasm/bin/test_$t.js" --gtest_filter="-$threaded" >"$out/wasm-$t-tests.log" 2>&1 ||
    { tail -60 "$out/wasm-$t-tests.log"; exit 1; }
  echo "test_$t: $(grep -E '^\[  PASSED  \]' "$out/wasm-$t-tests.log")"
done
node "$out/wasm/bin/test_style.js" --gtest_filter='-*Threads*' >"$out/wasm-style-tests.log" 2>&1 ||
  { tail -60 "$out/wasm-style-tests.log"; exit 1; }
tail -1 "$out/wasm-style-tests.log"

echo "=== the page's tests"
node --test --test-concurrency=1 web/test/*.test.mjs
