#!/usr/bin/env bash
# The browser page's tests: builds the WebAssembly module, the native tool and
# the page (scripts/web-build.sh), installs puppeteer-core below the build
# folder (npm ci; it drives Debian's chromium, no browser is downloaded) and
# runs the kernels' unit tests in node (ctest through node), then
# web/test/*.test.mjs with node's test runner: the golden digest in node,
# the page's PNG reader against the tool's, the page in headless Chromium
# through its own controls against the native tool, and the speed figures
# (printed). Installs emscripten, chromium, nodejs and npm when missing (as
# root, on Debian). Screenshots go to BUILD_DIR/web/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p "${BUILD_DIR:-build}/web"
out=$(cd "${BUILD_DIR:-build}/web" && pwd)
export BUILD_DIR=$(dirname "$out")

need=()
command -v chromium >/dev/null || need+=(chromium)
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

echo "=== the unit tests of the kernels in node (each form against the scalar statement)"
wasm_tests=(bevel composite dispatch effects fill frame mask)
cmake --build "$out/wasm" -j"${JOBS:-8}" --target "${wasm_tests[@]/#/test_}" >"$out/wasm-tests.build.log" 2>&1 ||
  { tail -40 "$out/wasm-tests.build.log"; exit 1; }
(cd "$out/wasm" && ctest --output-on-failure -j"${JOBS:-8}" -R "^($(IFS='|'; echo "${wasm_tests[*]}"))\$")

echo "=== the page's tests"
node --test --test-concurrency=1 web/test/*.test.mjs
