#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, replays the committed seed corpus and the kept
# regressions through each, then fuzzes each target for SECONDS (default 20).
# Everything is written below BUILD_DIR (default build/). Crashes are written
# to BUILD_DIR/fuzz/artifacts/; minimise one with
#   build/fuzz/bin/TARGET -minimize_crash=1 -runs=10000 FILE
# and keep it under fuzz/regressions/TARGET/ (entry-point ones also become
# cases of the reliability tests and the cross-build digest).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
jobs=${JOBS:-$(nproc)}
build=${BUILD_DIR:-build}/fuzz

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found; skipping the fuzz targets" >&2
  exit 0
fi
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S . -B $build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARY_BUILD_FUZZ=ON \
  -DTESSARY_BUILD_TESTS=OFF -DTESSARY_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=$flags -fsanitize=fuzzer-no-link" "-DCMAKE_C_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$flags" >$build.configure.log 2>&1 || { cat $build.configure.log; exit 1; }
cmake --build $build -j"$jobs" >$build.build.log 2>&1 || { tail -50 $build.build.log; exit 1; }

# The two copies of the library in the differential target hold the same
# internal names, each hidden in its own library.
export ASAN_OPTIONS=detect_odr_violation=0:allocator_may_return_null=1
status=0
mkdir -p $build/artifacts
for target in entry_points sse2_scalar tool style_document; do
  seeds=fuzz/corpus/$target
  [[ $target == sse2_scalar ]] && seeds=fuzz/corpus/entry_points
  inputs=("$seeds")
  [[ -d fuzz/regressions/$target ]] && inputs+=("fuzz/regressions/$target")
  work=$(mktemp -d)
  log=$build/$target.log
  if $build/bin/fuzz_$target "$work" "${inputs[@]}" -max_total_time="$seconds" -rss_limit_mb=4096 \
       -artifact_prefix=$build/artifacts/$target- -print_final_stats=1 >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz_$target: $runs runs in ${seconds}s ($rate/s), no failure"
  else
    echo "fuzz_$target FAILED:"; grep -E "ERROR|SUMMARY|gave|written|with a|was written|Src = Dest" "$log" | head -20
    status=1
  fi
  rm -rf "$work"
done
exit $status
