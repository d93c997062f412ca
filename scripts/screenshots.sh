#!/usr/bin/env bash
# Saves a picture of every window of the program into docs/ (frmPylorak.png, frmStatus.png, ...),
# drawn under a virtual X display so it works on a machine without a screen.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
build="${PYLORAK_BUILD_DIR:-$here/build}"
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target pylorak >/dev/null || { cmake --build "$build" --target pylorak; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ini="$work/pylorak.ini"
cat >"$ini" <<INI
[DataFiles]
InputFileRaReg=/home/user/qel-export/ra.dat
OutputFile=/home/user/qel-export/qeldb.mdb
TwrLocMdbFileA=/home/user/qel-export/AntSite_A.mdb
TwrLocMdbFileB=/home/user/qel-export/AntSite_B.mdb
TwrLocMdbFileC=/home/user/qel-export/AntSite_C.mdb
TwrLocMdbFileD=/home/user/qel-export/AntSite_D.mdb
TwrLocMdbFileE=/home/user/qel-export/AntSite_E.mdb
INI
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  "$build/src/app/pylorak" --ini "$ini" --screenshot "$here/docs"
ls -1 docs/*.png
