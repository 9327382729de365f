#!/usr/bin/env bash
# The Python package's tests against a built Linux tree: installs the Debian
# packages they need when any is missing (as root), then runs pytest with the
# system Python and prints pytest's closing line.
#   scripts/test-python.sh [BUILD_DIR [TOOL]]   (defaults build/linux, BUILD_DIR/bin/tessary)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build/linux}")
tool=$(realpath -m "${2:-$build/bin/tessary}")
python=/usr/bin/python3

bash scripts/install-deps.sh --only python3-pytest python3-numpy python3-pil python3-pip python3-setuptools \
  python3-tqdm python3-dask python3-distributed

library=$build/lib/libtessary.so.0
[[ -e $library ]] || { echo "no library at $library; build the Linux tree first" >&2; exit 1; }
[[ -e $build/lib/libtessary-style.so.0 ]] || { echo "no styles library beside $library; build the Linux tree first" >&2; exit 1; }
[[ -x $tool ]] || { echo "no tessary tool at $tool; build the Linux tree first" >&2; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
TESSARY_LIBRARY=$library TESSARY_TOOL=$tool PYTHONDONTWRITEBYTECODE=1 \
  "$python" -m pytest -q -p no:cacheprovider python/tests >"$log" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
  cat "$log"
  [[ $status -eq 5 ]] && echo "python tests: pytest collected no tests" >&2
else
  tail -n 1 "$log"
fi
exit $status
