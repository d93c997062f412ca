#!/usr/bin/env bash
# Builds the Debian package of the build into a temporary folder and checks what it holds: both
# programs in /usr/bin, the desktop entry, the icons, the manual page, and dependencies on the Qt 6
# runtime packages when the window program is built.
# Usage: deb_test.sh CPACK BUILD_DIR      (exit 77 = skipped: no dpkg-deb on this system)
set -euo pipefail
cpack="$1" build="$2"
command -v dpkg-deb >/dev/null || { echo "dpkg-deb not found: skipped"; exit 77; }

work="$(mktemp -d "${TMPDIR:-/tmp}/pylorak-deb.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$work"/pylorak_*.deb)
[ -f "${debs[0]}" ] || fail "no pylorak_*.deb in $(ls "$work")"
deb="${debs[0]}"

dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/files"
expect=(/usr/bin/pylorak-cli /usr/share/man/man1/pylorak-cli.1.gz)
if [ -x "$build/src/app/pylorak" ]; then
  expect+=(/usr/bin/pylorak /usr/share/applications/pylorak.desktop
           /usr/share/icons/hicolor/scalable/apps/pylorak.svg)
  if [ -f "$build/packaging/pylorak.png" ]; then
    for size in 48 64 128 256; do expect+=("/usr/share/icons/hicolor/${size}x${size}/apps/pylorak.png"); done
  fi
fi
for f in "${expect[@]}"; do
  grep -qx "$f" "$work/files" || fail "the package lacks $f"
done

depends="$(dpkg-deb -f "$deb" Depends)"
need=(libc6 libstdc++6)
[ -x "$build/src/app/pylorak" ] && need+=(libqt6core6 libqt6gui6 libqt6widgets6)
for p in "${need[@]}"; do
  [[ ", $depends," == *", $p "* || ", $depends," == *", $p,"* ]] || fail "Depends lacks $p: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = pylorak ] || fail "package name"
echo "$(basename "$deb"): ${#expect[@]} files checked; Depends: $depends"
