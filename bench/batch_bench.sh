#!/usr/bin/env bash
# tessary batch on many pictures: one job against every core the process
# may use, PNG decoding and encoding counted (issue 25's figure).
#   bash bench/batch_bench.sh [COUNT [SIDE]]   default 1000 pictures of 512 x 512
# TESSARY=path/to/tessary picks the tool (default: build/linux/bin/tessary,
# built when missing). Prints pictures a second for 1, 2, 4, 8 jobs and one
# per core (CURVE="1 4 ..." for others), each against N x the one-job rate.
# The figures hold on an otherwise idle machine: cores other programs use
# are not this batch's.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-1000}
side=${2:-512}
tool=${TESSARY:-build/linux/bin/tessary}
if [[ ! -x $tool ]]; then
  cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/linux --target tessary_cli -j"${JOBS:-8}" >/dev/null
fi
work=build/batch-bench
rm -rf "$work"
mkdir -p "$work/in"

# One picture of a word-like shape (three letters' strokes with soft edges)
# in colour on transparency, copied COUNT times as separate files.
python3 - "$work/in/p0.png" "$side" <<'PY'
import math, struct, sys, zlib
path, side = sys.argv[1], int(sys.argv[2])
def coverage(x, y):
    s = side / 512.0
    boxes = [(60, 140, 110, 380), (60, 140, 200, 190), (230, 140, 280, 380), (230, 330, 330, 380),
             (370, 140, 420, 380), (370, 240, 460, 280)]
    d = min(max(bx0 * s - x, x - bx1 * s, by0 * s - y, y - by1 * s) for bx0, by0, bx1, by1 in boxes)
    return max(0.0, min(1.0, 0.5 - d))
rows = bytearray()
for y in range(side):
    rows.append(0)
    for x in range(side):
        a = coverage(x + 0.5, y + 0.5)
        rows += bytes((int(200 * x / side) + 30, 90, int(220 - 150 * y / side), int(round(255 * a))))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")
open(path, "wb").write(png)
PY
for ((k = 1; k < count; ++k)); do cp "$work/in/p0.png" "$work/in/p$k.png"; done
cat >"$work/style.json" <<'JSON'
{
  "tessary-style": 1,
  "name": "bench: shadow, overlay, stroke",
  "effects": [
    {"effect": "drop-shadow", "distance": 6, "size": 10, "color": "#202040"},
    {"effect": "color-fill", "color": "#e0a030", "blend-mode": "multiply", "opacity": 70},
    {"effect": "stroke", "size": 3, "color": "#ffffff"}
  ]
}
JSON
cores=$(nproc)
run() {  # JOBS: prints the pictures a second
  rm -rf "$work/out"
  local start end
  start=$(date +%s.%N)
  "$tool" batch --style "$work/style.json" --jobs "$1" --out "$work/out" --quiet "$work/in"
  end=$(date +%s.%N)
  python3 -c "print(f'{$count / ($end - $start):.1f}')"
}
echo "tessary batch: $count pictures of ${side}x$side, three effects, pad auto, PNG in and out, $cores cores"
one=$(run 1)
echo "  jobs  1: $one pictures/s"
for jobs in ${CURVE:-2 4 8 $cores}; do
  [[ $jobs -le 1 ]] && continue
  rate=$(run "$jobs")
  python3 -c "r = $rate / $one; print(f'  jobs {$jobs:2d}: $rate pictures/s, {r:.2f} x one job = {r / $jobs:.2f} x jobs x the one-job rate')"
done
rm -rf "$work"
