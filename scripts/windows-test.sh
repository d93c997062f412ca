#!/usr/bin/env bash
# The Windows build, from Linux: cross-compiles the engine, the work (import, derive, schema), the
# platform layer and pylorak-cli.exe with MinGW-w64 (cmake/mingw-w64-x86_64.cmake), runs the
# platform, settings, engine and import tests under Wine, then a full import of the bundled sample
# through pylorak-cli.exe (settings beside the program, written with CR LF; every path with a
# drive letter and backslashes). The databases it writes are then read on this side with
# mdbtools and mdb-reader, and must hold what the Linux build writes from the same export (every
# table alike; ProcessLog but for its time stamps).
# Usage: windows-test.sh [LINUX_PYLORAK_CLI]   (without it, the comparison is left out)
# PYLORAK_WIN_BUILD_DIR names the build folder (default build-win/).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
linux_cli="${1:-}"
[ -z "$linux_cli" ] || [ -x "$linux_cli" ] || { echo "windows-test.sh: no program $linux_cli" >&2; exit 2; }
build="${PYLORAK_WIN_BUILD_DIR:-$here/build-win}"
jobs="$(nproc)"

fail() { echo "windows-test.sh: FAIL: $*" >&2; exit 1; }
# A check that needs something missing: fails in CI (CI=true), else is left out with one line.
missing() {
  if [ "${CI:-}" = "true" ] || [ "${CI:-}" = "1" ]; then fail "$1 (a CI run needs it: CI=true is set)"; fi
  echo "windows-test.sh: skipped: $1" >&2
}

command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  { missing "the MinGW-w64 compiler is not installed (g++-mingw-w64-x86-64)"; exit 0; }
wine="$(command -v wine || command -v wine64 || true)"
[ -n "$wine" ] || { missing "Wine is not installed (wine, wine64)"; exit 0; }

# Wine in a prefix of its own, quiet, with no display: nothing here opens a window.
work="$(mktemp -d "${TMPDIR:-/tmp}/pylorak-windows.XXXXXX")"
trap 'wineserver_stop; rm -rf "$work"' EXIT
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wineserver_stop() { WINEPREFIX="$work/wine" wineserver -k >/dev/null 2>&1 || true; }
"$wine" wineboot --init >/dev/null 2>&1 || fail "Wine cannot make its prefix in $WINEPREFIX"
# One wineserver for the whole run, rather than one started (and raced for) by the first of many
# test programs starting side by side.
WINEPREFIX="$work/wine" wineserver -p >/dev/null 2>&1 || true

# Debian has no libzip for MinGW: this build reads exports from folders, and refuses an archive.
echo "== Windows cross build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYLORAK_BUILD_GUI=OFF -DPYLORAK_BUILD_BENCH=OFF \
  -DPYLORAK_ZIP=OFF -DPYLORAK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j "$jobs"

echo "== Windows tests under Wine"
# Under load Wine now and then fails to start a test program at all (no output, no time): each
# failed test runs once more, and only a test that fails twice fails the stage.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900 --repeat until-pass:2

echo "== Full import of the sample through pylorak-cli.exe"
win_dir() { echo "Z:$1" | tr / '\\'; }  # a path of this machine as the Windows program sees it
mkdir -p "$work/program" "$work/export"
cp "$build/src/cli/pylorak-cli.exe" "$work/program/"
cp samples/qel-export/*.dat "$work/export/"
cli() { "$wine" "$work/program/pylorak-cli.exe" "$@" </dev/null; }
ex="$(win_dir "$work/export")"
# No --ini: the settings file is made beside the program, whose folder can be written.
cli settings --set "InputFileRaReg=$ex\\ra.dat" --set "OutputFile=$ex\\qeldb.mdb" \
  --set "TwrLocMdbFileA=$ex\\AntSite_A.mdb" --set "TwrLocMdbFileB=$ex\\AntSite_B.mdb" \
  --set "TwrLocMdbFileC=$ex\\AntSite_C.mdb" --set "TwrLocMdbFileD=$ex\\AntSite_D.mdb" \
  --set "TwrLocMdbFileE=$ex\\AntSite_E.mdb" >"$work/settings.out" 2>&1 ||
  { cat "$work/settings.out" >&2; fail "pylorak-cli.exe settings"; }
ini="$work/program/pylorak.ini"
[ -f "$ini" ] || fail "no settings file beside the program: $(head -n 1 "$work/settings.out")"
grep -q $'^OutputFile=Z:\\\\.*\\\\qeldb\\.mdb\r$' "$ini" || fail "settings file not written with CR LF: $(od -c "$ini" | head -3)"
if grep -q $'[^\r]$' "$ini"; then fail "a line of the settings file does not end in CR LF"; fi
# The sample's whole run, then an import again over the databases it made: each is replaced
# (a rename over an existing file).
runs=("import --yes" towers update "import --yes")
for command in "${runs[@]}"; do
  # shellcheck disable=SC2086  # a command and its option are words of their own
  cli $command >"$work/run.out" 2>&1 || { tail -n 20 "$work/run.out" >&2; fail "pylorak-cli.exe $command"; }
  [ "$command" != update ] || grep -q "FINISHED processing QEL Registration data !" "$work/run.out" ||
    fail "update did not finish"
done
databases=(qeldb pylorak AntSite_A AntSite_B AntSite_C AntSite_D AntSite_E)
for db in "${databases[@]}"; do [ -s "$work/export/$db.mdb" ] || fail "no $db.mdb"; done

echo "== The Windows-made databases, read on Linux"
modules="${PYLORAK_MDB_READER_MODULES:-$here/tests/outside/node_modules}"
have_mdbtools=1 have_reader=1
command -v mdb-export >/dev/null && command -v mdb-tables >/dev/null && command -v mdb-ver >/dev/null ||
  { have_mdbtools=0; missing "mdbtools is not installed: the Windows-made databases are not read by it"; }
{ command -v node >/dev/null && [ -f "$modules/mdb-reader/package.json" ]; } ||
  { have_reader=0; missing "node or mdb-reader ($modules) is missing: the Windows-made databases are not read by it"; }
if [ "$have_reader" = 1 ]; then
  reader="$here/tests/outside"
  if [ "$(cd "$modules/.." && pwd)" != "$reader" ]; then  # mdb-reader elsewhere: dump.mjs beside a link
    reader="$work/reader"
    mkdir -p "$reader"
    cp tests/outside/dump.mjs tests/outside/package.json "$reader/"
    ln -s "$modules" "$reader/node_modules"
  fi
fi
for db in "${databases[@]}"; do
  file="$work/export/$db.mdb"
  if [ "$have_mdbtools" = 1 ]; then
    [ "$(mdb-ver "$file")" = "JET4" ] || fail "mdb-ver: $db.mdb is not JET4"
    for table in $(mdb-tables -1 "$file"); do
      mdb-export "$file" "$table" >/dev/null || fail "mdb-export cannot read $table of $db.mdb"
    done
  fi
  if [ "$have_reader" = 1 ]; then
    node "$reader/dump.mjs" "$file" >"$work/dump.json" || fail "mdb-reader cannot read $db.mdb"
    node -e '
      const d = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
      const bad = d.tables.filter((t) => t.error !== null).map((t) => t.name + ": " + t.error);
      if (bad.length) { console.error(bad.join("\n")); process.exit(1); }' "$work/dump.json" ||
      fail "mdb-reader cannot read every table of $db.mdb"
  fi
done

if [ -n "$linux_cli" ] && [ "$have_mdbtools" = 1 ]; then
  echo "== The same import by the Linux build ($linux_cli)"
  mkdir -p "$work/linux"
  cp samples/qel-export/*.dat "$work/linux/"
  lx="$work/linux"
  "$linux_cli" --ini "$lx/pylorak.ini" settings --set "InputFileRaReg=$lx/ra.dat" --set "OutputFile=$lx/qeldb.mdb" \
    --set "TwrLocMdbFileA=$lx/AntSite_A.mdb" --set "TwrLocMdbFileB=$lx/AntSite_B.mdb" \
    --set "TwrLocMdbFileC=$lx/AntSite_C.mdb" --set "TwrLocMdbFileD=$lx/AntSite_D.mdb" \
    --set "TwrLocMdbFileE=$lx/AntSite_E.mdb" >/dev/null 2>&1
  for command in "${runs[@]}"; do
    # shellcheck disable=SC2086
    "$linux_cli" --ini "$lx/pylorak.ini" $command >/dev/null 2>&1 </dev/null || fail "Linux pylorak-cli $command"
  done
  for db in "${databases[@]}"; do
    for table in $(mdb-tables -1 "$lx/$db.mdb"); do
      cut=(cat)
      [ "$table" = ProcessLog ] && cut=(cut -d, -f1,2,4-)  # its third column is the time of the run
      cmp -s <(mdb-export "$lx/$db.mdb" "$table" | "${cut[@]}") <(mdb-export "$work/export/$db.mdb" "$table" | "${cut[@]}") ||
        fail "$table of $db.mdb differs between the Windows and the Linux build"
    done
  done
  echo "every table of the seven databases is alike in both builds"
fi
echo "windows-test.sh: the Windows build passed"
