#!/usr/bin/env bash
# Runs a small import (the first lines of every sample file), then the tower databases and the
# update, under valgrind's memcheck and fails on any memory error or leak.
# Usage: valgrind-import.sh PYLORAK_CLI SAMPLE_EXPORT_FOLDER
set -euo pipefail
cli="$1"
sample="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/export" "$work/db"
for f in ra co en hs re sc; do
  head -n 60 "$sample/$f.dat" > "$work/export/$f.dat"
done
ini="$work/pylorak.ini"
towers=()
for l in A B C D E; do towers+=(--set "TwrLocMdbFile$l=$work/db/AntSite_$l.mdb"); done
"$cli" --ini "$ini" settings --set "InputFileRaReg=$work/export/ra.dat" \
  --set "OutputFile=$work/db/qeldb.mdb" "${towers[@]}" >/dev/null
# The import, then the tower databases and the update that fills A: every command once.
for command in "import --yes" towers update; do
  # shellcheck disable=SC2086
  valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    "$cli" --ini "$ini" $command >"$work/out.txt" 2>"$work/err.txt" || {
    status=$?
    cat "$work/err.txt" >&2
    echo "valgrind-import: pylorak-cli $command ended with status $status" >&2
    exit 1
  }
done
echo "valgrind-import: no memory error, no leak"
