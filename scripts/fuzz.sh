#!/usr/bin/env bash
# Builds the engine reader's fuzz target with clang (build folder build-fuzz, apart from the g++
# builds) and runs it for a bounded time over a seed corpus of the Access-made fixtures, read in
# place, and of databases our engine writes (made with pylorak-cli from the first lines of the
# sample export, when a built pylorak-cli is at hand). Inputs the fuzzer finds new coverage with
# go to build-fuzz/corpus; an input that crashes the reader is saved under the findings folder
# and the script exits non-zero.
#
# Usage: scripts/fuzz.sh [SECONDS] [extra libFuzzer options...]
#   SECONDS          how long to fuzz (default 60)
#   FUZZ_JOBS        parallel fuzzing processes (default 1)
#   FUZZ_FINDINGS    where crashing inputs are saved (default /tmp/fuzz-findings)
#   FUZZ_BUILD_JOBS  parallel compile jobs for the target (default: the machine's cores)
#   FUZZ_CLI         the pylorak-cli that writes the engine's seeds (default build/src/cli/pylorak-cli)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

seconds="${1:-60}"
[ "$#" -gt 0 ] && shift
build="$here/build-fuzz"
corpus="$build/corpus"
fixtures="$here/../shared/fixtures"
findings="${FUZZ_FINDINGS:-/tmp/fuzz-findings}"
jobs="${FUZZ_JOBS:-1}"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPYLORAK_FUZZ=ON -DPYLORAK_BUILD_GUI=OFF -DPYLORAK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target engine_read_fuzz -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

mkdir -p "$corpus" "$findings"
seeds=()
if [ -d "$fixtures" ]; then
  seeds+=("$fixtures")
else
  echo "fuzz.sh: no fixtures at $fixtures; seeding with the engine's own files" >&2
fi

# Files our engine writes: the registration, owner and site, and tower site databases of a
# small import (30 lines of each sample file), made anew on each run.
cli="${FUZZ_CLI:-$here/build/src/cli/pylorak-cli}"
written="$build/seeds-written"
rm -rf "$written"
if [ -x "$cli" ]; then
  work="$(mktemp -d)"
  mkdir -p "$work/export" "$written"
  for f in "$here"/samples/qel-export/*.dat; do head -n 30 "$f" >"$work/export/$(basename "$f")"; done
  {
    echo "[DataFiles]"
    echo "InputFileRaReg=$work/export/ra.dat"
    echo "OutputFile=$written/qeldb.mdb"
    for l in A B C D E; do echo "TwrLocMdbFile$l=$written/AntSite_$l.mdb"; done
  } >"$work/pylorak.ini"
  if "$cli" --ini "$work/pylorak.ini" import --yes >"$work/log" 2>&1 &&
     "$cli" --ini "$work/pylorak.ini" towers >>"$work/log" 2>&1 &&
     "$cli" --ini "$work/pylorak.ini" update >>"$work/log" 2>&1; then
    seeds+=("$written")
  else
    echo "fuzz.sh: could not write the engine's seed files:" >&2
    cat "$work/log" >&2
  fi
  rm -rf "$work"
elif [ "${#seeds[@]}" -eq 0 ]; then
  echo "fuzz.sh: no pylorak-cli at $cli either; starting from the corpus alone" >&2
fi

# Scratch files of the target go to memory where the machine has a tmpfs for it.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The first folder receives new inputs; the fixtures are only read. Each input may take at most
# 10 s and 2 GB; a slower or larger one is reported as a finding too.
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024
      -artifact_prefix="$findings/" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then
  args+=(-fork="$jobs" -ignore_crashes=1)
fi
stamp="$(mktemp)"
trap 'rm -f "$stamp"' EXIT
status=0
"$build/tests/fuzz/engine_read_fuzz" "${args[@]}" "$@" "$corpus" "${seeds[@]}" || status=$?
new_findings="$(find "$findings" -maxdepth 1 -type f -newer "$stamp" | sort)"
if [ -n "$new_findings" ]; then
  echo "fuzz.sh: findings saved:" >&2
  echo "$new_findings" >&2
  exit 1
fi
exit "$status"
