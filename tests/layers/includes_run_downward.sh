#!/usr/bin/env bash
# Every layer uses only the layers below it: a source file under src/ includes headers of its
# own folder or of a folder listed before its own in the top-level CMakeLists.txt, which lists
# the layers lowest first (add_subdirectory(src/...)). A folder of src/ that is not listed there
# (and not inside a listed one) is refused too, so that the folders and the targets agree.
# Usage: includes_run_downward.sh SOURCE_DIR
#        includes_run_downward.sh --self-test   (an upward include in a made-up tree must fail)
set -euo pipefail

check() {
  local root="$1"
  local -a layers=()
  mapfile -t layers < <(sed -nE 's/^[[:space:]]*add_subdirectory\(src\/([A-Za-z0-9_/]+)\).*/\1/p' "$root/CMakeLists.txt")
  if [ "${#layers[@]}" -eq 0 ]; then
    echo "no layers listed in $root/CMakeLists.txt" >&2
    return 1
  fi
  # The layer of a path below src/: the longest listed folder it lies in; -1 for none.
  layer_of() {
    local path="$1" best=-1 bestLength=0 i
    for i in "${!layers[@]}"; do
      local l="${layers[$i]}"
      if [[ "$path" == "$l/"* ]] && [ "${#l}" -gt "$bestLength" ]; then
        best=$i
        bestLength=${#l}
      fi
    done
    echo "$best"
  }
  local failures=0 file rel own line included target
  while IFS= read -r file; do
    rel="${file#"$root/src/"}"
    own="$(layer_of "$rel")"
    if [ "$own" -lt 0 ]; then
      echo "$rel: its folder is not a layer of $root/CMakeLists.txt" >&2
      failures=$((failures + 1))
      continue
    fi
    while IFS= read -r line; do
      included="$(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' <<<"$line")"
      [[ "$included" == */* ]] || continue  # beside the file: its own folder
      [ -e "$root/src/$included" ] || continue  # not one of the layers' headers
      target="$(layer_of "$included")"
      if [ "$target" -lt 0 ]; then
        echo "$rel includes $included, whose folder is not a layer" >&2
        failures=$((failures + 1))
      elif [ "$target" -gt "$own" ]; then
        echo "$rel (layer ${layers[$own]}) includes $included from the layer above, ${layers[$target]}" >&2
        failures=$((failures + 1))
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
  [ "$failures" -eq 0 ]
}

if [ "${1:-}" = "--self-test" ]; then
  tree="$(mktemp -d)"
  trap 'rm -rf "$tree"' EXIT
  mkdir -p "$tree/src/low" "$tree/src/high" "$tree/src/high/inner"
  printf 'add_subdirectory(src/low)\nadd_subdirectory(src/high)\n' >"$tree/CMakeLists.txt"
  printf '#include "high/inner/b.h"\n' >"$tree/src/low/a.h"
  printf '#include "low/a.h"\n' >"$tree/src/high/inner/b.h"
  if check "$tree" 2>/dev/null; then
    echo "an include from src/low of src/high/inner went unnoticed" >&2
    exit 1
  fi
  printf '#pragma once\n' >"$tree/src/low/a.h"
  mkdir -p "$tree/src/stray"
  printf '#include "low/a.h"\n' >"$tree/src/stray/c.h"
  if check "$tree" 2>/dev/null; then
    echo "a folder that is no layer went unnoticed" >&2
    exit 1
  fi
  rm -r "$tree/src/stray"
  check "$tree"
  echo "upward includes and stray folders are found"
  exit 0
fi

check "$1"
echo "every include of src/ runs down the layers"
