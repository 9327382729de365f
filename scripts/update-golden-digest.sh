#!/usr/bin/env bash
# Rewrites tests/golden/cross_build_digest.txt from the Linux build's digest
# program. Run it only when a change of output is intended, and say in the
# commit why the bytes changed. BUILD_DIR defaults to build/linux.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/linux}
cmake --build "$build" --target cross_build_digest
"$build/bin/cross_build_digest" >tests/golden/cross_build_digest.txt
git diff --stat -- tests/golden/cross_build_digest.txt || true
