#!/usr/bin/env bash
# Runs every command of README.md the way a new user would, on a fresh copy of
# the checkout, so the README cannot drift from what works:
#   - each ```sh block is run, in the order of the README, by one bash session
#     (so an `export` or `cd` carries over, as in a terminal) with -e: the
#     first failing command fails the test;
#   - a block whose info string names a file (```c example.c) is written to
#     that path of the copy first, as the README tells the reader to save it;
#   - the commands this script cannot run are listed below with the reason;
#     the test fails when the README has a command that is neither run nor
#     listed, or the list names a command the README no longer has.
# The copy lives in BUILD_DIR/readme (default build/readme); the checkout
# itself is only read. JOBS caps the parallel jobs of "$(nproc)".
set -euo pipefail
cd "$(dirname "$0")/.."
out=${BUILD_DIR:-build}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$out/readme
jobs=${JOBS:-$(nproc)}

# Commands not run here, exactly as the README spells them, with the reason.
declare -A not_run=(
  ["bash scripts/test-all.sh"]="the test command itself, which runs this script"
  ["bash scripts/fuzz.sh 60     # build with clang, replay the corpus, fuzz each target 60 s"]="run by scripts/test-all.sh for FUZZ_SECONDS"
  ["bash scripts/install-deps.sh --bench   # optional peers: OpenCV, pixman"]="installs optional packages; scripts/test-all.sh installs the rest"
  ["build/linux/bin/tessary_bench"]="a measurement of several minutes, not a test"
  ["build/linux/bin/tessary_bench_sse2      # the same, with the AVX2 forms left out"]="a measurement of several minutes, not a test"
)

# The README's fenced blocks: "INFO<TAB>LINE" per line, blocks ended by "@@END".
mapfile -t lines < <(awk '
  /^```/ { if (inside) { print "@@END"; inside = 0 } else { inside = 1; info = substr($0, 4) } next }
  inside { print info "\t" $0 }' README.md)

rm -rf "$work"
mkdir -p "$work/tree"
# A fresh copy: the tracked files and the new ones git would add, as they are
# in the working tree.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [[ -e $f ]] && printf '%s\0' "$f"
  done | tar --null -T - -cf - | tar -xf - -C "$work/tree"
else
  tar --exclude=./build -cf - . | tar -xf - -C "$work/tree"
fi

script=$work/commands.sh
{
  echo "set -euo pipefail"
  echo "cd '$work/tree'"
  # "$(nproc)" in the README's commands is capped at JOBS on a shared machine.
  echo "nproc() { echo $jobs; }"
  echo "export JOBS=$jobs"
  # wine's per-user folder inside the copy's build tree.
  echo "export WINEPREFIX='${WINEPREFIX:-$work/wineprefix}' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='"
} >"$script"
declare -A seen=()
status=0
file=""
block=()
for entry in "${lines[@]}"; do
  if [[ $entry == "@@END" ]]; then
    if [[ -n $file ]]; then
      mkdir -p "$work/tree/$(dirname "$file")"
      printf '%s\n' "${block[@]}" >"$work/tree/$file"
    fi
    file=""
    block=()
    continue
  fi
  info=${entry%%$'\t'*}
  line=${entry#*$'\t'}
  read -r lang name _ <<<"$info"
  if [[ $lang != sh ]]; then
    if [[ -n ${name:-} ]]; then
      file=$name
      block+=("$line")
    fi
    continue
  fi
  [[ -z ${line// /} ]] && continue
  if [[ -n ${not_run[$line]+x} ]]; then
    seen[$line]=1
    echo "echo '--- not run here: $line (${not_run[$line]})'" >>"$script"
    continue
  fi
  printf 'echo %q\n%s\n' "\$ $line" "$line" >>"$script"
done
for cmd in "${!not_run[@]}"; do
  if [[ -z ${seen[$cmd]+x} ]]; then
    echo "README no longer has the listed command: $cmd"
    status=1
  fi
done

echo "=== README commands, in a fresh copy ($work/tree)"
mkdir -p "${WINEPREFIX:-$work/wineprefix}"
if ! bash "$script" >"$work/commands.log" 2>&1; then
  tail -40 "$work/commands.log"
  echo "README commands FAILED (full log: $work/commands.log)"
  exit 1
fi
grep -E '^(\$ |--- not run)' "$work/commands.log" | sed 's/^/  /'
if [[ $status -ne 0 ]]; then exit 1; fi
echo "README commands: all ran"
