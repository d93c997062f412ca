#!/usr/bin/env bash
# Runs a small import (the first lines of every sample file) under valgrind's memcheck and fails
# on any memory error or leak. Usage: valgrind-import.sh PYLORAK_CLI SAMPLE_EXPORT_FOLDER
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
"$cli" --ini "$ini" settings --set "InputFileRaReg=$work/export/ra.dat" \
  --set "OutputFile=$work/db/qeldb.mdb" >/dev/null
valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  "$cli" --ini "$ini" import --yes >"$work/out.txt" 2>"$work/err.txt" || {
  status=$?
  cat "$work/err.txt" >&2
  echo "valgrind-import: pylorak-cli import ended with status $status" >&2
  exit 1
}
echo "valgrind-import: no memory error, no leak"
