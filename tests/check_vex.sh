#!/usr/bin/env bash
# The wide instructions stay behind the processor check: VEX-encoded
# instructions (the AVX and AVX2 forms; their mnemonics begin with v) appear
# only in functions of an avx2 namespace, which run only where the processor
# and the operating system support AVX2. An object compiled from anything
# other than a *_avx2.cpp file holds none at all. A function of another
# namespace compiled for AVX2 (an inline helper of a shared header emitted by
# an AVX2 file) could be the copy the linker keeps for every caller, and the
# library would then stop with an illegal instruction on an SSE2 processor.
#
# check_vex.sh OBJDUMP PATH...: each PATH an object, a folder searched for
# objects (*.o, *.obj) or a linked library.
set -euo pipefail
objdump=$1
shift
files=()
for path in "$@"; do
  if [[ -d $path ]]; then
    while IFS= read -r f; do files+=("$f"); done < <(find "$path" -name '*.o' -o -name '*.obj' | sort)
  else
    files+=("$path")
  fi
done
[[ ${#files[@]} -gt 0 ]] || { echo "no objects given"; exit 1; }
status=0
for f in "${files[@]}"; do
  case $(basename "$f") in
    *_avx2.cpp.o | *_avx2.cpp.obj | *.so* | *.dll) wide=1 ;;
    *) wide=0 ;;
  esac
  bad=$("$objdump" -d -C --no-show-raw-insn "$f" | awk -v wide=$wide '
    /^[0-9a-f]+ <.*>:$/ { fn = substr($0, index($0, "<") + 1); fn = substr(fn, 1, length(fn) - 2); next }
    /^ *[0-9a-f]+:\tv[a-z]/ {
      if (fn in seen) next
      seen[fn] = 1
      if (!wide || fn !~ /(^|::)avx2::/) print "  " fn
    }')
  if [[ -n $bad ]]; then
    echo "$f: VEX-encoded instructions outside an avx2 namespace in"
    echo "$bad"
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "${#files[@]} files: VEX-encoded instructions only in avx2 namespaces"
exit $status
