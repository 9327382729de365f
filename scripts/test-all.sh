#!/usr/bin/env bash
# The whole test suite on a fresh machine: installs what is missing (as root),
# builds the Linux library with SSE2 groups and with scalar groups, each also
# under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests
# under ThreadSanitizer, cross-builds the 32-bit Windows DLL, runs every test
# (the Windows ones under wine), compares the builds' digests, runs the
# browser page's tests (scripts/test-web.sh: the WebAssembly build in node and
# the page in headless Chromium, installing Emscripten, Chromium, node and
# npm when missing) and fuzzes each fuzz target for a bounded time
# (FUZZ_SECONDS each, default 20).
# Everything is written below BUILD_DIR (default build/), so the checkout may
# be read-only when BUILD_DIR points elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p "${BUILD_DIR:-build}"
out=$(cd "${BUILD_DIR:-build}" && pwd)
export BUILD_DIR=$out
jobs=${JOBS:-$(nproc)}

bash scripts/install-deps.sh

build() {  # name, cmake arguments...
  local dir=$out/$1
  shift
  echo "=== configure and build $dir"
  cmake -S . -B "$dir" "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" -j"$jobs"
}
build linux -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=ON
build scalar -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=ON -DTESSARY_SCALAR_GROUPS=ON -DTESSARY_BUILD_BENCH=OFF
build sanitize -DCMAKE_BUILD_TYPE=Debug -DTESSARY_BUILD_TESTS=ON -DTESSARY_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  "-DCMAKE_C_FLAGS=-fsanitize=address,undefined" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
  "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined"
build sanitize-scalar -DCMAKE_BUILD_TYPE=Debug -DTESSARY_BUILD_TESTS=ON -DTESSARY_BUILD_BENCH=OFF \
  -DTESSARY_BUILD_TOOL=OFF -DTESSARY_SCALAR_GROUPS=ON \
  "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  "-DCMAKE_C_FLAGS=-fsanitize=address,undefined" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
  "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined"
echo "=== configure and build $out/tsan (the threaded tests)"
cmake -S . -B "$out/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARY_BUILD_TESTS=ON -DTESSARY_BUILD_BENCH=OFF \
  -DTESSARY_BUILD_TOOL=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=thread" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" \
  "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread" >"$out/tsan.configure.log" 2>&1 || { cat "$out/tsan.configure.log"; exit 1; }
cmake --build "$out/tsan" -j"$jobs" --target test_reliability test_style cross_build_digest_threads
build win32 -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=ON -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
# Unoptimised, so that every inline function is emitted where it is compiled:
# the objects the check of the wide instructions reads.
build vex -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O0 -DTESSARY_BUILD_TESTS=OFF -DTESSARY_BUILD_BENCH=OFF \
  -DTESSARY_BUILD_TOOL=OFF
# The scalar statement on 64-bit Arm, run under qemu-aarch64.
build aarch64 -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=ON -DTESSARY_BUILD_BENCH=OFF -DTESSARY_BUILD_TOOL=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux.cmake

status=0
for name in linux scalar sanitize sanitize-scalar aarch64; do
  echo "=== tests: $name"
  # Huge requests must come back as a null block (status 2), not abort.
  (cd "$out/$name" && ASAN_OPTIONS=allocator_may_return_null=1 ctest --output-on-failure -j"$jobs") || status=1
done

echo "=== the wide instructions only in the AVX2 forms, unoptimised"
bash tests/check_vex.sh objdump "$out/vex/CMakeFiles/tessary_objects.dir" "$out/vex/CMakeFiles/tessary_alloc.dir" \
  "$out"/vex/lib/libtessary.so.*.*.* || status=1

# A processor with SSE2 and no AVX (qemu's Nehalem model): a wide instruction
# reached outside the processor check stops the program. qemu computes the
# reciprocal square-root estimate exactly rather than as x86 processors do,
# so the digest's bevel lines (the shading multiplies by the estimate) are
# left out there, as on aarch64.
echo "=== tests: linux under qemu-x86_64 -cpu Nehalem (SSE2, no AVX)"
for t in "$out"/linux/bin/test_*; do
  [[ $(basename "$t") == test_tool ]] && continue  # it starts the tool natively
  (cd "$out/linux" && qemu-x86_64 -cpu Nehalem "$t" >"$out/nehalem-$(basename "$t").log" 2>&1) &
done
for job in $(jobs -p); do
  wait "$job" || status=1
done
grep -h -e '^\[  PASSED' -e '^\[  FAILED' "$out"/nehalem-test_*.log || true
qemu-x86_64 -cpu Nehalem "$out"/linux/bin/cross_build_digest >"$out"/digest-nehalem.txt || status=1
if diff <(grep -v '[Bb]evel' tests/golden/cross_build_digest.txt) <(grep -v '[Bb]evel' "$out"/digest-nehalem.txt) \
  >"$out"/digest-nehalem.diff; then
  echo "nehalem: $(grep -vc '[Bb]evel' "$out"/digest-nehalem.txt) scenarios as in the golden file"
else
  echo "nehalem build differs:"; head -20 "$out"/digest-nehalem.diff; status=1
fi

echo "=== tests: the Python package against the Linux build"
bash scripts/test-python.sh "$out/linux" || status=1

echo "=== tests: threads under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1 "$out/tsan/bin/test_reliability" --gtest_filter='*Threads*' || status=1
TSAN_OPTIONS=halt_on_error=1 "$out/tsan/bin/test_style" --gtest_filter='*Threads*' || status=1
# Every effect split over three threads: the golden bytes, and no race.
TSAN_OPTIONS=halt_on_error=1 "$out/tsan/bin/cross_build_digest_threads" 3 >"$out"/digest-tsan-threads.txt || status=1
diff tests/golden/cross_build_digest.txt "$out"/digest-tsan-threads.txt >/dev/null || { echo "threaded digest under TSan differs"; status=1; }

echo "=== tests: win32 under wine"
export WINEPREFIX=$out/win32/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
(cd "$out/win32" && ctest --output-on-failure -j"$jobs") || status=1

echo "=== SSE2, scalar and Windows builds give the golden digest's bytes"
"$out"/linux/bin/cross_build_digest >"$out"/digest-linux.txt
"$out"/scalar/bin/cross_build_digest >"$out"/digest-scalar.txt
wine "$out"/win32/bin/cross_build_digest.exe | tr -d '\r' >"$out"/digest-win32.txt
for other in linux scalar win32; do
  if diff tests/golden/cross_build_digest.txt "$out"/digest-$other.txt >"$out"/digest-$other.diff; then
    echo "$other: $(wc -l <"$out"/digest-$other.txt) scenarios as in tests/golden/cross_build_digest.txt"
  else
    echo "$other build differs:"; head -20 "$out"/digest-$other.diff; status=1
  fi
done
echo "=== the style library: Linux, scalar and Windows builds give the style golden digest's bytes"
"$out"/linux/bin/style_digest >"$out"/style-digest-linux.txt
"$out"/scalar/bin/style_digest >"$out"/style-digest-scalar.txt
(cd "$out"/win32/bin && wine ./style_digest.exe) | tr -d '\r' >"$out"/style-digest-win32.txt
for other in linux scalar win32; do
  if diff tests/style/golden/style_digest.txt "$out"/style-digest-$other.txt >"$out"/style-digest-$other.diff; then
    echo "$other: $(wc -l <"$out"/style-digest-$other.txt) style scenarios as in tests/style/golden/style_digest.txt"
  else
    echo "$other style build differs:"; head -20 "$out"/style-digest-$other.diff; status=1
  fi
done
wineserver -w || true
# aarch64 gives the same bytes except the bevel, whose grouped shading has no
# reciprocal square-root estimate there (its golden_digest test leaves those
# lines out).
qemu-aarch64 -L /usr/aarch64-linux-gnu "$out"/aarch64/bin/cross_build_digest >"$out"/digest-aarch64.txt
if diff <(grep -v '[Bb]evel' tests/golden/cross_build_digest.txt) <(grep -v '[Bb]evel' "$out"/digest-aarch64.txt) \
  >"$out"/digest-aarch64.diff; then
  echo "aarch64: $(grep -vc '[Bb]evel' "$out"/digest-aarch64.txt) scenarios as in the golden file," \
    "$(diff tests/golden/cross_build_digest.txt "$out"/digest-aarch64.txt | grep -c '^<') bevel lines differ"
else
  echo "aarch64 build differs:"; head -20 "$out"/digest-aarch64.diff; status=1
fi

echo "=== tests: the browser page (WebAssembly in node, the page in headless Chromium)"
bash scripts/test-web.sh || status=1

echo "=== the installed trees, used as a host program would"
bash scripts/test-install.sh || status=1

echo "=== every command of the README, on a fresh copy"
bash scripts/test-readme.sh || status=1

echo "=== fuzz targets, ${FUZZ_SECONDS:-20} s each"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}" || status=1

if [[ $status -ne 0 ]]; then
  echo "SOME TESTS FAILED"
fi
exit $status
