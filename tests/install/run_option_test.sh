#!/usr/bin/env bash
# The window program's unattended run (pylorak --run COMMAND), which the window benchmark times:
# an import of a copy of the sample export answers the confirmation Yes and exits 0 with the
# databases written; a run that fails exits 1 after printing its message; an unknown command is
# bad usage (2).
# Usage: run_option_test.sh PYLORAK PYLORAK_CLI SAMPLE_EXPORT_DIR
set -euo pipefail
gui="$1" cli="$2" samples="$3"
export QT_QPA_PLATFORM=offscreen

work="$(mktemp -d "${TMPDIR:-/tmp}/pylorak-run.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export XDG_RUNTIME_DIR="$work"  # the single-copy lock of a person's own session stays out of it

data="$work/export"
mkdir "$data"
cp "$samples"/*.dat "$data/"
sets=(--set "InputFileRaReg=$data/ra.dat" --set "OutputFile=$data/qeldb.mdb")
for l in A B C D E; do sets+=(--set "TwrLocMdbFile$l=$data/AntSite_$l.mdb"); done
"$cli" --ini "$work/ok.ini" settings "${sets[@]}" >/dev/null 2>&1

status=0
"$gui" --ini "$work/ok.ini" --run import </dev/null >"$work/import.out" 2>&1 || status=$?
[ "$status" = 0 ] || { cat "$work/import.out" >&2; fail "--run import exited $status"; }
grep -q 'Do you wish to initilize this file ?  -> Yes' "$work/import.out" || fail "the confirmation was not answered Yes"
for db in qeldb.mdb pylorak.mdb; do [ -s "$data/$db" ] || fail "--run import wrote no $db"; done
"$gui" --ini "$work/ok.ini" --run towers </dev/null >/dev/null 2>&1 || fail "--run towers exited $?"
"$gui" --ini "$work/ok.ini" --run update </dev/null >/dev/null 2>&1 || fail "--run update exited $?"
[ -s "$data/AntSite_A.mdb" ] || fail "no tower site database A"

"$cli" --ini "$work/bad.ini" settings "${sets[@]}" --set "OutputFile=$work/no/such/folder/qeldb.mdb" >/dev/null 2>&1
set +e
"$gui" --ini "$work/bad.ini" --run import </dev/null >"$work/bad.out" 2>&1
status=$?
"$gui" --ini "$work/ok.ini" --run compact </dev/null >/dev/null 2>&1
usage=$?
set -e
[ "$status" = 1 ] || { cat "$work/bad.out" >&2; fail "a failed run exited $status, not 1"; }
grep -q -- "$work/no/such/folder/qeldb.mdb" "$work/bad.out" || fail "the failure's message was not printed"
[ "$usage" = 2 ] || fail "an unknown --run command exited $usage, not 2"
echo "pylorak --run: import, towers, update, a failure and bad usage"
