#!/usr/bin/env bash
# The whole test suite on a fresh machine: installs what is missing (as root),
# builds the Linux library with SSE2 groups and with scalar groups, each also
# under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests
# under ThreadSanitizer, cross-builds the 32-bit Windows DLL, runs every test
# (the Windows ones under wine), compares the builds' digests and fuzzes each
# fuzz target for a bounded time (FUZZ_SECONDS each, default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}

bash scripts/install-deps.sh

build() {  # name, cmake arguments...
  local dir=build/$1
  shift
  echo "=== configure and build $dir"
  cmake -S . -B "$dir" "$@" >"$dir.configure.log" 2>&1 || { mkdir -p build; cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" -j"$jobs"
}
mkdir -p build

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
echo "=== configure and build build/tsan (the threaded tests)"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARY_BUILD_TESTS=ON -DTESSARY_BUILD_BENCH=OFF \
  -DTESSARY_BUILD_TOOL=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=thread" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" \
  "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread" >build/tsan.configure.log 2>&1 || { cat build/tsan.configure.log; exit 1; }
cmake --build build/tsan -j"$jobs" --target test_reliability
build win32 -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=ON -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
# The scalar statement on 64-bit Arm, run under qemu-aarch64.
if ! command -v aarch64-linux-gnu-g++ >/dev/null || ! command -v qemu-aarch64 >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends g++-aarch64-linux-gnu qemu-user
fi
build aarch64 -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=ON -DTESSARY_BUILD_BENCH=OFF -DTESSARY_BUILD_TOOL=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux.cmake

status=0
for name in linux scalar sanitize sanitize-scalar aarch64; do
  echo "=== tests: $name"
  # Huge requests must come back as a null block (status 2), not abort.
  (cd build/$name && ASAN_OPTIONS=allocator_may_return_null=1 ctest --output-on-failure -j"$jobs") || status=1
done

echo "=== tests: the Python package against the Linux build"
bash scripts/test-python.sh build/linux || status=1

echo "=== tests: threads under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1 build/tsan/bin/test_reliability --gtest_filter='*Threads*' || status=1

echo "=== tests: win32 under wine"
export WINEPREFIX=$root/build/win32/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
(cd build/win32 && ctest --output-on-failure -j"$jobs") || status=1

echo "=== SSE2, scalar and Windows builds give the golden digest's bytes"
build/linux/bin/cross_build_digest >build/digest-linux.txt
build/scalar/bin/cross_build_digest >build/digest-scalar.txt
wine build/win32/bin/cross_build_digest.exe | tr -d '\r' >build/digest-win32.txt
for other in linux scalar win32; do
  if diff tests/golden/cross_build_digest.txt build/digest-$other.txt >build/digest-$other.diff; then
    echo "$other: $(wc -l <build/digest-$other.txt) scenarios as in tests/golden/cross_build_digest.txt"
  else
    echo "$other build differs:"; head -20 build/digest-$other.diff; status=1
  fi
done
wineserver -w || true
# aarch64 gives the same bytes except the bevel, whose grouped shading has no
# reciprocal square-root estimate there (its golden_digest test leaves those
# lines out).
qemu-aarch64 -L /usr/aarch64-linux-gnu build/aarch64/bin/cross_build_digest >build/digest-aarch64.txt
if diff <(grep -v '[Bb]evel' tests/golden/cross_build_digest.txt) <(grep -v '[Bb]evel' build/digest-aarch64.txt) \
  >build/digest-aarch64.diff; then
  echo "aarch64: $(grep -vc '[Bb]evel' build/digest-aarch64.txt) scenarios as in the golden file," \
    "$(diff tests/golden/cross_build_digest.txt build/digest-aarch64.txt | grep -c '^<') bevel lines differ"
else
  echo "aarch64 build differs:"; head -20 build/digest-aarch64.diff; status=1
fi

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
