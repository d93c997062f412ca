#!/usr/bin/env bash
# Import benchmark: generates a full-scale export once (fixed seed) into a cache folder, then, in
# one run on the same files, times
#   - SQLite's bulk load of the six files into one table per file with the same indexes
#     (the sqlite3 command line, .import with "|" as separator), the yardstick;
#   - pylorak-cli import --yes (creation, the six steps, the owner and site build, compaction),
#     with the per-step times of its --timings output;
#   - pylorak-cli update (after pylorak-cli towers);
# and prints wall time, CPU time and peak memory of each, the ratio import / SQLite, and how the
# figures compare with the goals. Then the same export in today's layout (wider ra, en and co
# lines) is timed the same way twice, imported from its folder and from its zip archive, each
# against SQLite's load of the same (unpacked) files; their ratios should stay within 10 % of the
# described layout's. --scaling repeats the import and the SQLite load at 1/4, 1/2 and full size.
#
# Usage: bench/import_bench.sh [--registrations N] [--seed S] [--runs K] [--cores C] [--scaling]
#                               [--sqlite-only] [--described-only]
#   --registrations N  size of the full export (default 150000)
#   --seed S           generator seed (default 20261221)
#   --runs K           K rounds, each SQLite's load then the import, back to back (so that both
#                      meet the machine in the same state); the fastest of each side is kept,
#                      and the update is timed K times (default 1)
#   --cores C          run every timed command on the first C processors only (taskset), as on
#                      a C-core machine (default: all of them)
#   --scaling          also run at 1/4 and 1/2 of the size
#   --sqlite-only      skip the Pylorak side (for checking the yardstick alone)
#   --described-only   skip today's layout
# Environment: PYLORAK_BENCH_BUILD (build folder, default build-bench), PYLORAK_BENCH_CACHE
# (generated exports, default ~/.cache/pylorak-bench), PYLORAK_BENCH_WORK (scratch folder for the
# databases, default a new temporary folder, removed at the end).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

registrations=150000
seed=20261221
runs=1
cores=0
scaling=0
pylorak=1
today=1
while [ $# -gt 0 ]; do
  case "$1" in
    --registrations) registrations="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --cores) cores="$2"; shift 2 ;;
    --scaling) scaling=1; shift ;;
    --sqlite-only) pylorak=0; shift ;;
    --described-only) today=0; shift ;;
    -h|--help) sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "import_bench.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
for n in "$registrations" "$seed" "$runs" "$cores"; do
  [[ "$n" =~ ^[0-9]+$ ]] || { echo "import_bench.sh: $n is not a whole number" >&2; exit 2; }
done
[ "$runs" -ge 1 ] || runs=1
pin=()
if [ "$cores" -gt 0 ]; then
  command -v taskset >/dev/null 2>&1 || { echo "import_bench.sh: taskset is missing (run scripts/setup.sh)" >&2; exit 1; }
  [ "$cores" -le "$(nproc)" ] || { echo "import_bench.sh: only $(nproc) processors here" >&2; exit 2; }
  pin=(taskset -c "0-$((cores - 1))")
fi

for tool in sqlite3 /usr/bin/time cmake ninja; do
  command -v "$tool" >/dev/null 2>&1 || { echo "import_bench.sh: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done

build="${PYLORAK_BENCH_BUILD:-$here/build-bench}"
cache="${PYLORAK_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pylorak-bench}"
if [ -n "${PYLORAK_BENCH_WORK:-}" ]; then
  work="$PYLORAK_BENCH_WORK"; mkdir -p "$work"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/pylorak-bench.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$cache"

# ---- build ----
echo "Building (RelWithDebInfo: optimised, with symbols for perf) in $build ..." >&2
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYLORAK_BUILD_GUI=OFF \
  -DPYLORAK_BUILD_TESTS=OFF -DPYLORAK_BUILD_BENCH=OFF >"$work/cmake.log" 2>&1 \
  || { cat "$work/cmake.log" >&2; exit 1; }
cmake --build "$build" --target gen-export >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
gen="$build/tools/gen-export"
cli="$build/src/cli/pylorak-cli"
if [ "$pylorak" = 1 ]; then
  if ! cmake --build "$build" --target pylorak-cli >>"$work/build.log" 2>&1 || [ ! -x "$cli" ]; then
    echo "pylorak-cli does not build yet: the Pylorak side is skipped (see below)." >&2
    tail -n 20 "$work/build.log" >&2
    pylorak=0
  fi
fi

# ---- the export, generated once per size and seed ----
generator_stamp="$(cat "$here"/tools/gen_export.cpp "$here"/tools/gen_export/*.h | sha256sum | cut -c1-16)"
export_dir() {  # export_dir N [described|today|today.zip] -> prints the folder (or archive) of the export
  local n="$1" layout="${2:-described}" dir
  dir="$cache/export-$1-seed$seed$([ "$layout" = described ] || echo "-$layout")"
  if [ ! -f "$dir.complete" ] || [ "$(cat "$dir.complete")" != "$generator_stamp" ]; then
    rm -rf "$dir" "$dir.complete"
    echo "Generating $n registrations ($layout) into $dir ..." >&2
    case "$layout" in
      today.zip) "$gen" --out "$dir" --registrations "$n" --seed "$seed" --layout today --zip --quiet ;;
      *) "$gen" --out "$dir" --registrations "$n" --seed "$seed" --layout "$layout" --quiet ;;
    esac
    echo "$generator_stamp" >"$dir.complete"
  fi
  echo "$dir"
}

# ---- measuring ----
# measure LOG CMD... : runs CMD (output to LOG), sets wall (s), cpu (s), peak (MB), status.
measure() {
  local log="$1"; shift
  local timefile="$work/time.txt" start end
  start="$(date +%s%N)"
  set +e
  /usr/bin/time -v -o "$timefile" "${pin[@]}" "$@" >"$log" 2>&1
  status=$?
  set -e
  end="$(date +%s%N)"
  wall="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')"
  cpu="$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$timefile")"
  peak="$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$timefile")"
}

# best_of K LOG CMD... : measure K times, keep the fastest; a failure stops the repeats.
best_of() {
  local k="$1" log="$2"; shift 2
  local bw="" bc="" bp="" i
  for ((i = 1; i <= k; i++)); do
    [ -z "${before_each:-}" ] || "$before_each"
    measure "$log" "$@"
    [ "$status" = 0 ] || return 0
    if [ -z "$bw" ] || awk -v a="$wall" -v b="$bw" 'BEGIN { exit !(a < b) }'; then
      bw="$wall"; bc="$cpu"; bp="$peak"
    fi
  done
  wall="$bw"; cpu="$bc"; peak="$bp"
}

warm() {  # reads the files once so that both sides start from the page cache
  cat "$1"/*.dat >/dev/null
}

# ---- SQLite: one table per file, the same indexes as the registration tables ----
sqlite_script() {  # sqlite_script EXPORT_DIR [today]
  local d="$1" ra_more="" co_more="" en_more=""
  if [ "${2:-}" = today ]; then  # today's added pieces, as text columns at the end
    ra_more=", CountyCode TEXT, StructureZipCode TEXT, MarkLightCode TEXT, MarkLightText TEXT,
  DateSigned TEXT, Extra44 TEXT, Extra45 TEXT, Extra46 TEXT, Extra47 TEXT, Extra48 TEXT, Extra49 TEXT"
    co_more=", Extra17 TEXT, Extra18 TEXT"
    en_more=", EntityTypeCode TEXT, EntityTypeText TEXT, Fax TEXT, StreetAddress2 TEXT"
  fi
  cat <<SQL
CREATE TABLE RegRa(RecordType TEXT, ContentIndicator TEXT, FileNumber TEXT, RegistrationNumber TEXT,
  UniqueSystemIdentifier TEXT, ApplicationPurpose TEXT, PreviousPurpose TEXT, InputSourceCode TEXT,
  StatusCode TEXT, DateEntered TEXT, DateReceived TEXT, DateIssued TEXT, DateConstructed TEXT,
  DateDismantled TEXT, DateAction TEXT, ArchiveFlagCode TEXT, Version INTEGER, SignatureFirstName TEXT,
  SignatureMiddleInitial TEXT, SignatureLastName TEXT, SignatureSuffix TEXT, SignatureTitle TEXT,
  InvalidSignature TEXT, StructureStreetAddress TEXT, StructureCity TEXT, StructureStateCode TEXT,
  HeightOfStructure REAL, GroundElevation REAL, OverallHeightAboveGround REAL, OverallHeightAmsl REAL,
  StructureType TEXT, DateFaaDeterminationIssued TEXT, FaaStudyNumber TEXT, FaaCircularNumber TEXT,
  SpecificationOption INTEGER, PaintingAndLighting TEXT, FaaEmiFlag TEXT, NepaFlag TEXT$ra_more);
CREATE TABLE RegCo(RecordType TEXT, ContentIndicator TEXT, FileNumber TEXT, RegistrationNumber TEXT,
  UniqueSystemIdentifier TEXT, CoordinateType TEXT, LatDeg INTEGER, LatMin INTEGER, LatSec REAL,
  LatDir TEXT, LatTotalSec REAL, LonDeg INTEGER, LonMin INTEGER, LonSec REAL, LonDir TEXT,
  LonTotalSec REAL$co_more);
CREATE TABLE RegEn(RecordType TEXT, ContentIndicator TEXT, FileNumber TEXT, RegistrationNumber TEXT,
  UniqueSystemIdentifier TEXT, EntityType TEXT, LicenseeId TEXT, EntityName TEXT, FirstName TEXT,
  Mi TEXT, LastName TEXT, Suffix TEXT, Phone TEXT, InternetAddress TEXT, StreetAddress TEXT,
  PoBox TEXT, City TEXT, State TEXT, ZipCode TEXT, Attention TEXT, Frn TEXT$en_more);
CREATE TABLE RegHs(RecordType TEXT, ContentIndicator TEXT, FileNumber TEXT, RegistrationNumber TEXT,
  UniqueSystemIdentifier TEXT, Date TEXT, Description TEXT);
CREATE TABLE RegRe(RecordType TEXT, ContentIndicator TEXT, FileNumber TEXT, RegistrationNumber TEXT,
  UniqueSystemIdentifier TEXT, RemarkType TEXT, DateKeyed TEXT, SequenceNumber INTEGER, RemarkText TEXT);
CREATE TABLE RegSc(RecordType TEXT, ContentIndicator TEXT, FileNumber TEXT, RegistrationNumber TEXT,
  UniqueSystemIdentifier TEXT, DateKeyed TEXT, SequenceNumber INTEGER, RemarkText TEXT);
.mode csv
.separator "|" "\n"
.import '$d/ra.dat' RegRa
.import '$d/co.dat' RegCo
.import '$d/en.dat' RegEn
.import '$d/hs.dat' RegHs
.import '$d/re.dat' RegRe
.import '$d/sc.dat' RegSc
CREATE INDEX idxRaRegistrationNumber ON RegRa(RegistrationNumber);
CREATE INDEX idxRaFileNumber ON RegRa(FileNumber);
CREATE INDEX idxRaFaaStudyNumber ON RegRa(FaaStudyNumber);
CREATE INDEX idxCoRegistrationNumber ON RegCo(RegistrationNumber);
CREATE INDEX idxCoFileNumber ON RegCo(FileNumber);
CREATE INDEX idxEnLicenseeId ON RegEn(LicenseeId);
CREATE INDEX idxEnRegistrationNumber ON RegEn(RegistrationNumber);
CREATE INDEX idxEnFileNumber ON RegEn(FileNumber);
CREATE INDEX idxEnFrn ON RegEn(Frn);
CREATE INDEX idxHsRegistrationNumber ON RegHs(RegistrationNumber);
CREATE INDEX idxHsFileNumber ON RegHs(FileNumber);
CREATE INDEX idxReRegistrationNumber ON RegRe(RegistrationNumber);
CREATE INDEX idxReFileNumber ON RegRe(FileNumber);
CREATE INDEX idxScRegistrationNumber ON RegSc(RegistrationNumber);
CREATE INDEX idxScFileNumber ON RegSc(FileNumber);
SELECT 'rows', (SELECT count(*) FROM RegRa) + (SELECT count(*) FROM RegCo) + (SELECT count(*) FROM RegEn)
  + (SELECT count(*) FROM RegHs) + (SELECT count(*) FROM RegRe) + (SELECT count(*) FROM RegSc);
SQL
}

sqlite_db=""
# Before each timed command: the files of the last run removed, and everything written so far on
# the disk, so that no command waits for the writeback of the one before.
sqlite_fresh() { rm -f "$sqlite_db" "$sqlite_db-journal"; sync; }

# ---- Pylorak: settings pointing at the export (through links), databases in the work folder ----
pyl_out=""
pylorak_setup() {  # pylorak_setup EXPORT_DIR|ARCHIVE.zip
  local d="$1" f input
  pyl_out="$work/pylorak"
  rm -rf "$pyl_out"; mkdir -p "$pyl_out"
  if [ -f "$d" ]; then
    ln -s "$d" "$pyl_out/export.zip"
    input="$pyl_out/export.zip"
  else
    for f in ra co en hs re sc; do ln -s "$d/$f.dat" "$pyl_out/$f.dat"; done
    input="$pyl_out/ra.dat"
  fi
  "$cli" --ini "$pyl_out/pylorak.ini" settings \
    --set "InputFileRaReg=$input" --set "OutputFile=$pyl_out/qeldb.mdb" \
    --set "TwrLocMdbFileA=$pyl_out/AntSite_A.mdb" --set "TwrLocMdbFileB=$pyl_out/AntSite_B.mdb" \
    --set "TwrLocMdbFileC=$pyl_out/AntSite_C.mdb" --set "TwrLocMdbFileD=$pyl_out/AntSite_D.mdb" \
    --set "TwrLocMdbFileE=$pyl_out/AntSite_E.mdb" >"$work/settings.log" 2>&1 \
    || { echo "pylorak-cli settings failed:" >&2; cat "$work/settings.log" >&2; return 1; }
}
pylorak_fresh() { rm -f "$pyl_out"/*.mdb "$pyl_out"/*.tmp; sync; }

# run_rounds EXPORT_DIR: K rounds of SQLite's load then, when measured, Pylorak's import, back to
# back, so that both sides of each round meet the machine in the same state (its speed drifts
# over minutes). Keeps each side's fastest round (sq_*, py_*, the import's timings in
# $work/import.log) and every round's ratio (round_ratios).
run_rounds() {  # run_rounds EXPORT_DIR [today]
  local d="$1" i sw sc sp
  sqlite_db="$work/sqlite.db"
  sqlite_script "$d" "${2:-}" >"$work/load.sql"
  sq_wall="" py_wall="" round_ratios=""
  for ((i = 1; i <= runs; i++)); do
    sqlite_fresh
    measure "$work/sqlite.log" sqlite3 -bail "$sqlite_db" ".read $work/load.sql"
    if [ "$status" != 0 ]; then
      echo "SQLite load failed:" >&2; tail -n 20 "$work/sqlite.log" >&2; exit 1
    fi
    sw="$wall" sc="$cpu" sp="$peak"
    if [ -z "$sq_wall" ] || awk -v a="$sw" -v b="$sq_wall" 'BEGIN { exit !(a < b) }'; then
      sq_wall="$sw"; sq_cpu="$sc"; sq_peak="$sp"
    fi
    sq_rows="$(grep -a '^rows|' "$work/sqlite.log" | tail -n 1 | cut -d'|' -f2)"
    rm -f "$sqlite_db"
    [ "$pylorak" = 1 ] || continue
    pylorak_fresh
    measure "$work/import-round.log" "$cli" --ini "$pyl_out/pylorak.ini" --timings import --yes
    if [ "$status" != 0 ]; then
      echo "pylorak-cli import failed (status $status):" >&2; tail -n 20 "$work/import-round.log" >&2; return 1
    fi
    if [ -z "$py_wall" ] || awk -v a="$wall" -v b="$py_wall" 'BEGIN { exit !(a < b) }'; then
      py_wall="$wall"; py_cpu="$cpu"; py_peak="$peak"
      cp "$work/import-round.log" "$work/import.log"
    fi
    round_ratios="$round_ratios $(ratio "$wall" "$sw")"
  done
}

run_pylorak_update() {  # -> up_wall up_cpu up_peak
  "$cli" --ini "$pyl_out/pylorak.ini" towers >"$work/towers.log" 2>&1 \
    || { echo "pylorak-cli towers failed:" >&2; tail -n 20 "$work/towers.log" >&2; return 1; }
  before_each=""
  best_of "$runs" "$work/update.log" "$cli" --ini "$pyl_out/pylorak.ini" --timings update
  if [ "$status" != 0 ]; then
    echo "pylorak-cli update failed (status $status):" >&2; tail -n 20 "$work/update.log" >&2; return 1
  fi
  up_wall="$wall"; up_cpu="$cpu"; up_peak="$peak"
}

# ---- reporting ----
row() { printf '  %-34s %9s %9s %9s\n' "$@"; }
verdict() {  # verdict TEXT VALUE OP LIMIT
  if awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN { exit !((op == "<=" && v <= l) || (op == "<" && v < l)) }'; then
    printf '  %-58s %s\n' "$1" "met"
  else
    printf '  %-58s %s\n' "$1" "NOT MET"
  fi
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
median_ratio() {  # the median of $round_ratios
  printf '%s\n' $round_ratios | sort -n |
    awk '{ r[NR] = $1 } END { if (NR % 2) print r[(NR + 1) / 2]; else printf "%.2f\n", (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
}

full="$(export_dir "$registrations")"
lines="$(cat "$full"/*.dat | wc -l)"
bytes="$(cat "$full"/*.dat | wc -c)"
warm "$full"

pylorak_ok=0
[ "$pylorak" = 1 ] && { pylorak_setup "$full" || pylorak=0; }
echo "Running $runs round(s) of the SQLite load$([ "$pylorak" = 1 ] && echo " and pylorak-cli import") ..." >&2
if run_rounds "$full" && [ "$pylorak" = 1 ]; then
  echo "Running pylorak-cli update ..." >&2
  if run_pylorak_update; then pylorak_ok=1; fi
fi

echo
echo "Import benchmark: $registrations registrations (seed $seed), $lines lines, $((bytes / 1000000)) MB;" \
  "$([ "$cores" -gt 0 ] && echo "$cores of $(nproc) processors" || echo "$(nproc) processors"); fastest of $runs round(s)"
row "" "wall s" "CPU s" "peak MB"
row "SQLite bulk load (.import)" "$sq_wall" "$sq_cpu" "$sq_peak"
if [ "$pylorak_ok" = 1 ]; then
  row "pylorak-cli import --yes" "$py_wall" "$py_cpu" "$py_peak"
  row "pylorak-cli update" "$up_wall" "$up_cpu" "$up_peak"
  # The figure is the median of the rounds' ratios: both sides of a round met the same machine.
  import_ratio="$(median_ratio)"
  echo
  echo "  import / SQLite: $import_ratio   (median of the rounds:$round_ratios;" \
    "fastest against fastest $(ratio "$py_wall" "$sq_wall"))"
  echo "  (SQLite loaded $sq_rows rows)"
  echo
  echo "Steps of the import (pylorak-cli --timings):"
  grep -a '^timing:' "$work/import.log" | sed 's/^timing: */  /' || echo "  (no timing lines)"
  echo "Steps of the update:"
  grep -a '^timing:' "$work/update.log" | sed 's/^timing: */  /' || echo "  (no timing lines)"
  echo
  echo "Goals:"
  verdict "import at most 0.5 x SQLite (aim 0.25)" "$import_ratio" "<=" 0.5
  verdict "import peak memory at most 512 MB" "$py_peak" "<=" 512
  verdict "update peak memory at most 200 MB" "$up_peak" "<=" 200
  verdict "update under 1 s" "$up_wall" "<" 1
  ls -l "$pyl_out"/*.mdb | awk '{ printf "  %-40s %12s bytes\n", $NF, $5 }' | sed "s|$pyl_out/||"
else
  echo
  echo "  (Pylorak side not measured: $([ "$pylorak" = 1 ] && echo "a command failed, see above" || echo "pylorak-cli not built or --sqlite-only"))"
  echo "  (SQLite loaded $sq_rows rows)"
fi

# ---- today's layout: the same registrations, from the folder and from the zip archive ----
if [ "$today" = 1 ] && [ "$pylorak_ok" = 1 ]; then
  described_ratio="$import_ratio"
  today_dir="$(export_dir "$registrations" today)"
  today_zip="$(export_dir "$registrations" today.zip)"
  warm "$today_dir"
  cat "$today_zip" >/dev/null
  echo
  echo "Today's layout: $(cat "$today_dir"/*.dat | wc -l) lines, $(($(cat "$today_dir"/*.dat | wc -c) / 1000000)) MB;" \
    "zip archive $(($(stat -L -c %s "$today_zip") / 1000000)) MB; fastest of $runs round(s)"
  row "" "wall s" "CPU s" "peak MB"
  for source in folder zip; do
    if [ "$source" = folder ]; then pylorak_setup "$today_dir"; else pylorak_setup "$today_zip"; fi
    echo "Running $runs round(s) of the SQLite load and pylorak-cli import, today's layout from its $source ..." >&2
    if run_rounds "$today_dir" today; then
      today_ratio="$(median_ratio)"
      row "SQLite bulk load (today's files)" "$sq_wall" "$sq_cpu" "$sq_peak"
      row "pylorak-cli import (from $source)" "$py_wall" "$py_cpu" "$py_peak"
      echo "  import / SQLite: $today_ratio   (median of the rounds:$round_ratios); described layout: $described_ratio"
      verdict "ratio from the $source within 10 % of the described layout's" \
        "$(ratio "$today_ratio" "$described_ratio")" "<=" 1.10
      verdict "import peak memory at most 512 MB" "$py_peak" "<=" 512
    else
      echo "  (today's layout from its $source: a command failed, see above)"
    fi
  done
fi

[ "$pylorak_ok" = 1 ] || pylorak=0
if [ "$scaling" = 1 ]; then
  echo
  echo "Scaling (wall s):"
  row "registrations" "SQLite" "Pylorak" "ratio"
  prev_sq="" prev_py=""
  doubling_ok=1
  for n in $((registrations / 4)) $((registrations / 2)) "$registrations"; do
    d="$(export_dir "$n")"
    warm "$d"
    [ "$pylorak_ok" = 1 ] && pylorak_setup "$d"
    p="n/a"
    if run_rounds "$d" >&2 && [ "$pylorak_ok" = 1 ]; then p="$py_wall"; fi
    s="$sq_wall"  # the fastest of each side: the growth of each is what counts here
    row "$n" "$s" "$p" "$(ratio "$p" "$s")"
    if [ -n "$prev_py" ] && [ "$p" != "n/a" ]; then
      growth="$(ratio "$p" "$prev_py")"
      echo "    x2 registrations: Pylorak x$growth, SQLite x$(ratio "$s" "$prev_sq")"
      awk -v g="$growth" 'BEGIN { exit !(g <= 2.2) }' || doubling_ok=0
    fi
    prev_sq="$s"; prev_py="$p"
  done
  if [ "$pylorak_ok" = 1 ]; then
    [ "$doubling_ok" = 1 ] && echo "  doubling the export at most doubles the time (+10 %): met" \
                           || echo "  doubling the export at most doubles the time (+10 %): NOT MET"
  fi
fi
