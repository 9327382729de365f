#!/usr/bin/env bash
# Installs the builds the way a user does and builds outside programs against
# the installed trees only (tests/install/consumer.c, which calls an effect
# and checks its status and bytes):
#   Linux:   the file list, soname and links; `tessary --version`; a CMake
#            project with find_package(Tessary CONFIG); the same program built
#            with `pkg-config --cflags --libs tessary`; a project that builds
#            Tessary inside itself (tests/subproject: add_subdirectory of the
#            checkout, FetchContent of an archive of it); a build with the
#            tool, tests and benchmarks switched off installs the library alone.
#   Windows: the file list and release archive; the program linked by MinGW
#            against libTessary.dll.a and against the MSVC import library
#            Tessary.lib (with GNU ld and with lld), and through CMake's
#            find_package, each run under wine.
# Expects the builds of scripts/test-all.sh: BUILD_DIR/linux (and
# BUILD_DIR/win32 when present). Writes only below BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
out=${BUILD_DIR:-build}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=${JOBS:-$(nproc)}
version=$(sed -n 's/^project(Tessary VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
major=${version%%.*}
work=$out/install-test
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
expect_files() {  # prefix, files...
  local prefix=$1 f
  shift
  for f in "$@"; do
    [[ -e $prefix/$f ]] || fail "$prefix/$f not installed"
  done
}

echo "=== install: Linux ($out/linux)"
prefix=$work/linux
cmake --install "$out/linux" --prefix "$prefix" >"$work/linux-install.log"
expect_files "$prefix" include/tessary.h "lib/libtessary.so.$version" lib/pkgconfig/tessary.pc \
  lib/cmake/Tessary/TessaryConfig.cmake lib/cmake/Tessary/TessaryConfigVersion.cmake bin/tessary
expect_files "$prefix" include/tessary_style.h "lib/libtessary-style.so.$version" lib/pkgconfig/tessary-style.pc \
  share/tessary/presets/sticker.json
[[ $(readlink "$prefix/lib/libtessary-style.so.$major") == "libtessary-style.so.$version" ]] || fail "libtessary-style.so.$major link"
readelf -d "$prefix/lib/libtessary-style.so.$version" | grep -q "Library soname: \[libtessary-style.so.$major\]" || fail "style soname"
[[ $(readlink "$prefix/lib/libtessary.so.$major") == "libtessary.so.$version" ]] || fail "libtessary.so.$major link"
[[ $(readlink "$prefix/lib/libtessary.so") == "libtessary.so.$major" ]] || fail "libtessary.so link"
readelf -d "$prefix/lib/libtessary.so.$version" | grep -q "Library soname: \[libtessary.so.$major\]" || fail "soname"
[[ $("$prefix/bin/tessary" --version) == "tessary $version" ]] || fail "tessary --version"
readelf -n "$prefix/lib/libtessary.so.$version" | grep -q "\"version\":\"$version\"" || fail "package note with the version"
(cd "$prefix" && find . -type f -o -type l | sort | sed 's|^\./|  |')

echo "=== consumer: CMake find_package(Tessary CONFIG)"
cmake -S tests/install -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$prefix" -DEXPECTED_VERSION="$version" \
  >"$work/cmake-consumer.log" 2>&1 || { cat "$work/cmake-consumer.log"; fail "CMake consumer configure"; }
cmake --build "$work/cmake-consumer" >>"$work/cmake-consumer.log" 2>&1 || { cat "$work/cmake-consumer.log"; fail "CMake consumer build"; }
"$work/cmake-consumer/consumer" || fail "CMake consumer run"
"$work/cmake-consumer/style_consumer" || fail "CMake style consumer run"

echo "=== consumer: pkg-config --cflags --libs tessary"
flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs tessary)
[[ $(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --modversion tessary) == "$version" ]] || fail "pkg-config version"
# shellcheck disable=SC2086
cc tests/install/consumer.c $flags -o "$work/pkg-config-consumer" || fail "pkg-config consumer build"
LD_LIBRARY_PATH=$prefix/lib "$work/pkg-config-consumer" || fail "pkg-config consumer run"
flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs tessary-style)
# shellcheck disable=SC2086
cc tests/install/style_consumer.c $flags -o "$work/pkg-config-style-consumer" || fail "pkg-config style consumer build"
LD_LIBRARY_PATH=$prefix/lib "$work/pkg-config-style-consumer" || fail "pkg-config style consumer run"

echo "=== consumer: Tessary built inside another project (add_subdirectory, FetchContent)"
# The checkout as a user would fetch it: the tracked files and the new ones
# git would add, as they are in the working tree, in one archive.
archive=$work/tessary-source.tar.gz
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [[ -e $f ]] && printf '%s\0' "$f"
  done | tar --null -T - --transform 's,^,tessary/,' -czf "$archive"
else
  tar --exclude=./build --transform 's,^\.,tessary,' -czf "$archive" .
fi
for via in subdirectory fetchcontent; do
  if [[ $via == subdirectory ]]; then
    where=(-DTESSARY_SOURCE="$src")
  else
    where=(-DTESSARY_ARCHIVE="file://$archive")
  fi
  dir=$work/subproject-$via
  if cmake -S tests/subproject -B "$dir" "${where[@]}" >"$dir.log" 2>&1 &&
     cmake --build "$dir" -j"$jobs" >>"$dir.log" 2>&1; then
    run=$("$dir/consumer") || fail "$via consumer run"
    [[ $run == *"($version)"* ]] || fail "$via consumer: tessary.h version: $run"
    echo "  $via: $run"
  else
    tail -30 "$dir.log"; fail "$via consumer build"
  fi
done

echo "=== install: the library alone (tool, tests and benchmarks off)"
cmake -S . -B "$out/install-lib-only" -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TOOL=OFF -DTESSARY_BUILD_TESTS=OFF \
  -DTESSARY_BUILD_BENCH=OFF >"$work/lib-only.log" 2>&1 || { cat "$work/lib-only.log"; fail "library-only configure"; }
cmake --build "$out/install-lib-only" -j"$jobs" >>"$work/lib-only.log" 2>&1 || { tail -30 "$work/lib-only.log"; fail "library-only build"; }
cmake --install "$out/install-lib-only" --prefix "$work/lib-only" >>"$work/lib-only.log"
expect_files "$work/lib-only" include/tessary.h "lib/libtessary.so.$version" lib/pkgconfig/tessary.pc \
  lib/cmake/Tessary/TessaryConfig.cmake
[[ ! -e $work/lib-only/bin/tessary ]] || fail "the tool installed although switched off"

if [[ -d $out/win32 ]]; then
  echo "=== install: Windows ($out/win32)"
  wprefix=$work/win32
  cmake --install "$out/win32" --prefix "$wprefix" >"$work/win32-install.log"
  expect_files "$wprefix" bin/Tessary.dll lib/libTessary.dll.a lib/Tessary.lib lib/Tessary.def include/tessary.h \
    README.txt lib/pkgconfig/tessary.pc lib/cmake/Tessary/TessaryConfig.cmake
  expect_files "$wprefix" bin/TessaryStyle.dll lib/libTessaryStyle.dll.a lib/TessaryStyle.lib lib/TessaryStyle.def \
    include/tessary_style.h lib/pkgconfig/tessary-style.pc
  (cd "$wprefix" && find . -type f | sort | sed 's|^\./|  |')
  cmake --build "$out/win32" --target tessary_release >"$work/release.log" 2>&1 || { cat "$work/release.log"; fail "release archive"; }
  archive=$out/win32/tessary-$version-win32.zip
  listing=$(unzip -Z1 "$archive" 2>/dev/null || true)
  for f in bin/Tessary.dll lib/libTessary.dll.a lib/Tessary.lib lib/Tessary.def include/tessary.h README.txt \
           bin/TessaryStyle.dll lib/TessaryStyle.lib include/tessary_style.h; do
    grep -qx "tessary-$version-win32/$f" <<<"$listing" || fail "$f missing from $(basename "$archive")"
  done
  echo "  $(basename "$archive"): $(grep -cv '/$' <<<"$listing") files"

  export WINEPREFIX=${WINEPREFIX:-$out/win32/wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  run_windows() {  # label, exe built in its own folder
    local label=$1 exe=$2
    cp "$wprefix/bin/Tessary.dll" "$wprefix/bin/TessaryStyle.dll" "$(dirname "$exe")/"
    local imports
    imports=$(i686-w64-mingw32-objdump -p "$exe")
    # Bound by the undecorated names the DLL exports, then run.
    if grep -q "DLL Name: Tessary.dll" <<<"$imports" && grep -qw "VX_FillWithColor" <<<"$imports" &&
       ! grep -q "VX_[A-Za-z]*@" <<<"$imports" &&
       (cd "$(dirname "$exe")" && wine "$(basename "$exe")" | tr -d '\r'); then
      echo "  $label: ran under wine"
    else
      fail "$label"
    fi
  }
  hosts=$work/win32-hosts
  mkdir -p "$hosts/dll-a" "$hosts/lib-ld" "$hosts/lib-lld"
  echo "=== Windows host: MinGW against libTessary.dll.a"
  i686-w64-mingw32-gcc -I"$wprefix/include" tests/install/consumer.c -L"$wprefix/lib" -lTessary \
    -o "$hosts/dll-a/consumer.exe" && run_windows "libTessary.dll.a" "$hosts/dll-a/consumer.exe" || fail "dll.a link"
  echo "=== Windows host: GNU ld against the MSVC import library Tessary.lib"
  i686-w64-mingw32-gcc -I"$wprefix/include" tests/install/consumer.c "$wprefix/lib/Tessary.lib" \
    -o "$hosts/lib-ld/consumer.exe" && run_windows "Tessary.lib, GNU ld" "$hosts/lib-ld/consumer.exe" || fail "Tessary.lib with GNU ld"
  if command -v ld.lld >/dev/null && command -v clang >/dev/null; then
    echo "=== Windows host: clang and lld (MinGW mode) against Tessary.lib"
    libgcc=$(dirname "$(i686-w64-mingw32-gcc -print-libgcc-file-name)")
    clang --target=i686-w64-mingw32 -fuse-ld=lld -L"$libgcc" -I"$wprefix/include" tests/install/consumer.c \
      "$wprefix/lib/Tessary.lib" -o "$hosts/lib-lld/consumer.exe" &&
      run_windows "Tessary.lib, lld" "$hosts/lib-lld/consumer.exe" || fail "Tessary.lib with lld"
  else
    fail "clang and ld.lld are needed to link Tessary.lib with lld"
  fi
  echo "=== Windows host: CMake find_package(Tessary CONFIG), cross-built"
  cmake -S tests/install -B "$hosts/cmake" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-i686.cmake" \
    -DCMAKE_PREFIX_PATH="$wprefix" -DEXPECTED_VERSION="$version" >"$work/win32-cmake-consumer.log" 2>&1 &&
    cmake --build "$hosts/cmake" >>"$work/win32-cmake-consumer.log" 2>&1 &&
    run_windows "CMake package" "$hosts/cmake/consumer.exe" || { cat "$work/win32-cmake-consumer.log"; fail "Windows CMake consumer"; }
  echo "=== Windows host: the style library through TessaryStyle.lib and the CMake package"
  mkdir -p "$hosts/style-lib"
  i686-w64-mingw32-gcc -I"$wprefix/include" tests/install/style_consumer.c "$wprefix/lib/TessaryStyle.lib" \
    -o "$hosts/style-lib/style_consumer.exe" && cp "$wprefix/bin/Tessary.dll" "$wprefix/bin/TessaryStyle.dll" "$hosts/style-lib/" &&
    grep -q "DLL Name: TessaryStyle.dll" <<<"$(i686-w64-mingw32-objdump -p "$hosts/style-lib/style_consumer.exe")" &&
    (cd "$hosts/style-lib" && wine style_consumer.exe | tr -d '\r') || fail "style consumer with TessaryStyle.lib"
  cp "$wprefix/bin/Tessary.dll" "$wprefix/bin/TessaryStyle.dll" "$hosts/cmake/" &&
    (cd "$hosts/cmake" && wine style_consumer.exe | tr -d '\r') || fail "Windows CMake style consumer"
fi

if [[ $failures -ne 0 ]]; then
  echo "install tests: $failures failed"
  exit 1
fi
echo "install tests: all passed"
