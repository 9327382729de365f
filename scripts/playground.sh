#!/usr/bin/env bash
# Builds the browser page and serves it on this machine only
# (http://127.0.0.1:PORT/, the port printed; PORT=N to choose it, default any
# free port). Stop it with Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web-build.sh
exec node web/serve.mjs "${BUILD_DIR:-build}/web/site" --port "${PORT:-0}"
