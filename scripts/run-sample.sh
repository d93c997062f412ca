#!/usr/bin/env bash
# Builds Pylorak and runs its main job on the bundled sample export: creates the registration
# database and imports the six files, creates the five tower site databases and fills A. Without
# a display it then imports the second sample too, an export in today's layout as the register
# hands it out (one zip archive), into sample-output/today/.
# With a display the window program starts on the same settings; otherwise the command line
# does the work and prints where the databases went. PYLORAK_BUILD_DIR names another build
# folder (default build/).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
build="${PYLORAK_BUILD_DIR:-$here/build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target pylorak-cli $( [ -n "${DISPLAY:-}" ] && echo pylorak )

out="$here/sample-output"
rm -rf "$out"
mkdir -p "$out"
cp samples/qel-export/*.dat "$out/"
ini="$out/pylorak.ini"
cli="$build/src/cli/pylorak-cli"
"$cli" --ini "$ini" settings \
  --set "InputFileRaReg=$out/ra.dat" --set "OutputFile=$out/qeldb.mdb" \
  --set "TwrLocMdbFileA=$out/AntSite_A.mdb" --set "TwrLocMdbFileB=$out/AntSite_B.mdb" \
  --set "TwrLocMdbFileC=$out/AntSite_C.mdb" --set "TwrLocMdbFileD=$out/AntSite_D.mdb" \
  --set "TwrLocMdbFileE=$out/AntSite_E.mdb" >/dev/null

if [ -n "${DISPLAY:-}" ] && [ -x "$build/src/app/pylorak" ]; then
  echo "Starting the window program with settings $ini"
  exec "$build/src/app/pylorak" --ini "$ini"
fi

# The main job on one settings file: the import, then the tower databases and their update.
run_job() {
  "$cli" --ini "$1" import --yes
  "$cli" --ini "$1" towers
  "$cli" --ini "$1" update
}

run_job "$ini"
echo
echo "Databases written to $out:"
ls -l "$out"/*.mdb

# Today's layout, read straight from its zip archive.
today="$out/today"
mkdir -p "$today"
cp samples/qel-export-today.zip "$today/"
"$cli" --ini "$today/pylorak.ini" settings \
  --set "InputFileRaReg=$today/qel-export-today.zip" --set "OutputFile=$today/qeldb.mdb" \
  --set "TwrLocMdbFileA=$today/AntSite_A.mdb" --set "TwrLocMdbFileB=$today/AntSite_B.mdb" \
  --set "TwrLocMdbFileC=$today/AntSite_C.mdb" --set "TwrLocMdbFileD=$today/AntSite_D.mdb" \
  --set "TwrLocMdbFileE=$today/AntSite_E.mdb" >/dev/null
run_job "$today/pylorak.ini"
echo
echo "Databases of today's layout (from the zip archive) written to $today:"
ls -l "$today"/*.mdb
