#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks that every installed file is where desktops
# and man look for it, and runs the installed pylorak-cli: --version, which settings file it uses
# without --ini, then the seven settings and an import of a copy of the sample export. The databases must exist and mdbtools must find rows
# in RegRa.
# Usage: install_test.sh CMAKE BUILD_DIR SAMPLE_EXPORT_DIR
set -euo pipefail
cmake="$1" build="$2" samples="$3"

work="$(mktemp -d "${TMPDIR:-/tmp}/pylorak-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install"; }

expect=(bin/pylorak-cli share/man/man1/pylorak-cli.1.gz)
if [ -x "$build/src/app/pylorak" ]; then
  expect+=(bin/pylorak share/applications/pylorak.desktop share/icons/hicolor/scalable/apps/pylorak.svg)
  if [ -f "$build/packaging/pylorak.png" ]; then
    for size in 48 64 128 256; do expect+=("share/icons/hicolor/${size}x${size}/apps/pylorak.png"); done
  fi
fi
for f in "${expect[@]}"; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
if [ -x "$prefix/bin/pylorak" ]; then
  grep -qx 'Exec=pylorak' "$prefix/share/applications/pylorak.desktop" || fail "desktop entry does not start pylorak"
  grep -qx 'Icon=pylorak' "$prefix/share/applications/pylorak.desktop" || fail "desktop entry names another icon"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/pylorak.desktop" || fail "desktop entry is not valid"
  fi
fi
gzip -dc "$prefix/share/man/man1/pylorak-cli.1.gz" | grep -q '^\.TH PYLORAK-CLI 1' || fail "manual page unreadable"

cli="$prefix/bin/pylorak-cli"
version="$("$cli" --version)" || fail "pylorak-cli --version exited $?"
[[ "$version" =~ ^pylorak-cli\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "unexpected version line: $version"

# Without --ini: pylorak.ini beside the program while its folder can be written (a portable copy),
# else in $XDG_CONFIG_HOME/pylorak. `settings` names the file in use on its first line. (Root may
# write any folder, so there only the portable case can be checked.)
in_use() { XDG_CONFIG_HOME="$work/config" "$cli" settings </dev/null 2>/dev/null | head -n 1; }
[ "$(in_use)" = "Settings file: $prefix/bin/pylorak.ini" ] || fail "portable settings file: $(in_use)"
[ -f "$prefix/bin/pylorak.ini" ] || fail "the portable settings file was not created"
rm "$prefix/bin/pylorak.ini"
if [ "$(id -u)" -ne 0 ]; then
  chmod a-w "$prefix/bin"
  [ "$(in_use)" = "Settings file: $work/config/pylorak/pylorak.ini" ] || fail "user settings file: $(in_use)"
  [ -f "$work/config/pylorak/pylorak.ini" ] || fail "the user settings file was not created"
  chmod u+w "$prefix/bin"
fi

data="$work/export"
mkdir "$data"
cp "$samples"/*.dat "$data/"
ini="$work/pylorak.ini"
"$cli" --ini "$ini" settings \
  --set "InputFileRaReg=$data/ra.dat" --set "OutputFile=$data/qeldb.mdb" \
  --set "TwrLocMdbFileA=$data/AntSite_A.mdb" --set "TwrLocMdbFileB=$data/AntSite_B.mdb" \
  --set "TwrLocMdbFileC=$data/AntSite_C.mdb" --set "TwrLocMdbFileD=$data/AntSite_D.mdb" \
  --set "TwrLocMdbFileE=$data/AntSite_E.mdb" >"$work/settings.out" || fail "settings exited $?"
grep -qx "OutputFile=$data/qeldb.mdb" "$work/settings.out" || fail "settings did not take OutputFile"

"$cli" --ini "$ini" import --yes </dev/null 2>"$work/import.err" || { cat "$work/import.err" >&2; fail "import exited $?"; }
for db in qeldb.mdb pylorak.mdb; do
  [ -s "$data/$db" ] || fail "import wrote no $db"
done
[ ! -e "$data/datafile.tmp" ] && [ ! -e "$data/tmpQel.mdb" ] || fail "import left a temporary file"
if ! command -v mdb-tables >/dev/null || ! command -v mdb-count >/dev/null; then
  # Without mdbtools the rows cannot be counted: a failure in CI (CI=true), else a skip.
  [ "${CI:-}" = "true" ] || [ "${CI:-}" = "1" ] && fail "mdbtools is not installed (a CI run needs it: CI=true is set)"
  echo "skipped: the row count of RegRa, mdbtools is not installed"
  exit 77
fi
mdb-tables -1 "$data/qeldb.mdb" | grep -qx RegRa || fail "mdb-tables does not list RegRa"
rows="$(mdb-count "$data/qeldb.mdb" RegRa)" || fail "mdb-count cannot read RegRa"
[ "$rows" -gt 0 ] || fail "RegRa is empty after the import"
echo "installed into $prefix and imported the sample export"
