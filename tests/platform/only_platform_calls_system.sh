#!/usr/bin/env bash
# Every operating-system call goes through src/platform/: no other source file of the program
# includes a POSIX or Windows system header, so a port to another system only adds its own
# implementation file there.
# Usage: only_platform_calls_system.sh SOURCE_DIR
set -euo pipefail
src="$1/src"
headers='unistd\.h|fcntl\.h|sys/[a-z_]+\.h|dirent\.h|pwd\.h|signal\.h|poll\.h|dlfcn\.h|spawn\.h|termios\.h|pthread\.h|windows\.h|io\.h'
found="$(grep -rEn --include='*.cpp' --include='*.h' "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($headers)>" "$src" |
         grep -v "^$src/platform/" || true)"
if [ -n "$found" ]; then
  echo "System headers outside src/platform/:" >&2
  echo "$found" >&2
  exit 1
fi
echo "only src/platform/ includes system headers"
