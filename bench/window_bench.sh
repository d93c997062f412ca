#!/usr/bin/env bash
# Window benchmark: the window program must not be slower than the command line by more than 10 %
# on an import. Both run the full import (creation, the six steps, the owner and site build,
# compaction) of the same generated export (1/4 of full scale by default) from the page cache:
#   - pylorak-cli --ini INI import --yes
#   - pylorak --ini INI --run import   (the main window's command as its button runs it, with the
#     status window and the creation windows drawn, on a virtual X display)
# The two are run in turn, K times each (default 3), and the fastest wall time of each is kept.
#
# Usage: bench/window_bench.sh [--registrations N] [--seed S] [--runs K]
# Environment: PYLORAK_BENCH_BUILD (build folder, default build-window-bench; GUI on),
# PYLORAK_BENCH_CACHE (generated exports, shared with import_bench.sh, default
# ~/.cache/pylorak-bench), PYLORAK_BENCH_WORK (scratch folder to keep; default a temporary one).
# Needs xvfb-run (Debian package xvfb) and /usr/bin/time (package time).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

registrations=37500
seed=20261221
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --registrations) registrations="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) echo "usage: $0 [--registrations N] [--seed S] [--runs K]" >&2; exit 2 ;;
  esac
done
for n in "$registrations" "$seed" "$runs"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "$0: not a positive whole number: $n" >&2; exit 2; }
done

# Both programs run under the same virtual display, started once, so neither pays for it.
if [ -z "${PYLORAK_BENCH_DISPLAY_READY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "$0: xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    env PYLORAK_BENCH_DISPLAY_READY=1 bash "$0" --registrations "$registrations" --seed "$seed" --runs "$runs"
fi

build="${PYLORAK_BENCH_BUILD:-$here/build-window-bench}"
cache="${PYLORAK_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pylorak-bench}"
if [ -n "${PYLORAK_BENCH_WORK:-}" ]; then
  work="$PYLORAK_BENCH_WORK"
  mkdir -p "$work"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/pylorak-window-bench.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$cache"

echo "Building (RelWithDebInfo) in $build ..." >&2
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYLORAK_BUILD_GUI=ON \
  -DPYLORAK_BUILD_TESTS=OFF -DPYLORAK_BUILD_BENCH=OFF >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; exit 1; }
cmake --build "$build" --target gen-export pylorak-cli pylorak >>"$work/build.log" 2>&1 ||
  { tail -n 30 "$work/build.log" >&2; exit 1; }
gen="$build/tools/gen-export" cli="$build/src/cli/pylorak-cli" gui="$build/src/app/pylorak"

# The export, generated once per size and seed (the same cache and stamp as import_bench.sh).
generator_stamp="$(cat "$here"/tools/gen_export.cpp "$here"/tools/gen_export/*.h | sha256sum | cut -c1-16)"
export="$cache/export-$registrations-seed$seed"
if [ ! -f "$export/.complete" ] || [ "$(cat "$export/.complete")" != "$generator_stamp" ]; then
  rm -rf "$export"
  echo "Generating $registrations registrations into $export ..." >&2
  "$gen" --out "$export" --registrations "$registrations" --seed "$seed" --quiet
  echo "$generator_stamp" >"$export/.complete"
fi

# A scratch folder with links to the six files, and a settings file pointing at it.
data="$work/data"
mkdir -p "$data"
for f in "$export"/*.dat; do ln -sf "$f" "$data/"; done
ini="$work/pylorak.ini"
sets=(--set "InputFileRaReg=$data/ra.dat" --set "OutputFile=$data/qeldb.mdb")
for l in A B C D E; do sets+=(--set "TwrLocMdbFile$l=$data/AntSite_$l.mdb"); done
"$cli" --ini "$ini" settings "${sets[@]}" >/dev/null 2>&1

# measure LOG CMD... : runs CMD, sets wall (s), cpu (user + system s), peak (MB) and status.
measure() {
  local log="$1"; shift
  local start end
  cat "$data"/*.dat >/dev/null  # from the page cache, both sides alike
  start="$(date +%s%N)"
  set +e
  /usr/bin/time -v -o "$work/time.txt" "$@" >"$log" 2>&1
  status=$?
  set -e
  end="$(date +%s%N)"
  wall="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')"
  cpu="$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$work/time.txt")"
  peak="$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time.txt")"
}

best_cli="" best_gui="" peak_cli="" peak_gui="" cpu_cli="" cpu_gui="" failed=0
for ((i = 1; i <= runs; i++)); do
  measure "$work/cli.log" "$cli" --ini "$ini" import --yes
  if [ "$status" != 0 ]; then echo "pylorak-cli import failed ($status):" >&2; tail -n 20 "$work/cli.log" >&2; failed=1; break; fi
  echo "run $i: pylorak-cli import   ${wall} s, CPU ${cpu} s, ${peak} MB" >&2
  if [ -z "$best_cli" ] || awk -v a="$wall" -v b="$best_cli" 'BEGIN { exit !(a < b) }'; then best_cli="$wall"; cpu_cli="$cpu"; peak_cli="$peak"; fi

  measure "$work/gui.log" "$gui" --ini "$ini" --run import
  if [ "$status" != 0 ]; then echo "pylorak --run import failed ($status):" >&2; tail -n 20 "$work/gui.log" >&2; failed=1; break; fi
  echo "run $i: pylorak --run import ${wall} s, CPU ${cpu} s, ${peak} MB" >&2
  if [ -z "$best_gui" ] || awk -v a="$wall" -v b="$best_gui" 'BEGIN { exit !(a < b) }'; then best_gui="$wall"; cpu_gui="$cpu"; peak_gui="$peak"; fi
done
[ "$failed" = 0 ] || exit 1

lines="$(cat "$data"/*.dat | wc -l)"
echo
echo "Window benchmark: $registrations registrations (seed $seed), $lines lines; fastest of $runs runs"
printf '  %-28s %8s s wall  %6s s CPU  %7s MB peak\n' "pylorak-cli import --yes" "$best_cli" "$cpu_cli" "$peak_cli"
printf '  %-28s %8s s wall  %6s s CPU  %7s MB peak\n' "pylorak --run import" "$best_gui" "$cpu_gui" "$peak_gui"
ratio="$(awk -v g="$best_gui" -v c="$best_cli" 'BEGIN { printf "%.3f", g / c }')"
if awk -v r="$ratio" 'BEGIN { exit !(r <= 1.10) }'; then verdict="met"; else verdict="NOT met"; fi
echo "  window / command line = $ratio (goal: at most 1.10) -> $verdict"
[ "$verdict" = met ]
