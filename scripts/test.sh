#!/usr/bin/env bash
# Installs what is missing, then builds Pylorak six ways, warnings as errors, and runs the tests
# of each: optimised (build/, GCC RelWithDebInfo) and under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/, GCC Debug) with every test; under ThreadSanitizer
# (build-tsan/) the tests of the engine, import and derive layers; GCC Release (build-release/,
# the build a package is made from, with its installation and package tests) and clang
# RelWithDebInfo (build-clang/); the Windows cross build with its tests under Wine
# (scripts/windows-test.sh). Then the engine's reader under libFuzzer for a minute.
#
# CI=true (set by .ci/run's callers) makes the tests that need the outside readers or the shared
# fixtures fail when those are missing, instead of skipping. PYLORAK_EXTRA_TESTS (ctest options)
# picks the tests of the Release and clang builds; empty: all.
# Every stage runs even when one before it failed; the summary at the end lists them all.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh || exit 1

jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
read -r -a extra_tests <<<"${PYLORAK_EXTRA_TESTS:-}"

summary=()
failed=0
# stage NAME COMMAND...: runs the command, and notes its outcome and time for the summary.
stage() {
  local name="$1"; shift
  local start=$SECONDS
  echo
  echo "==== $name"
  if "$@"; then
    summary+=("$(printf '  passed  %-44s %4d s' "$name" $((SECONDS - start)))")
  else
    summary+=("$(printf '  FAILED  %-44s %4d s' "$name" $((SECONDS - start)))")
    failed=1
  fi
}

build() {  # build DIR [cmake options...]
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DPYLORAK_WARNINGS_AS_ERRORS=ON "$@" >/dev/null &&
    cmake --build "$dir" -j "$jobs"
}
tests() {  # tests DIR [ctest options...]
  local dir="$1"; shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 1800 "$@"
}

stage "build: GCC RelWithDebInfo (build/)" build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "tests: GCC RelWithDebInfo, all" tests build

stage "build: GCC Debug, sanitizers (build-asan/)" \
  build build-asan -DCMAKE_BUILD_TYPE=Debug -DPYLORAK_SANITIZE=ON -DPYLORAK_BUILD_BENCH=OFF
stage "tests: GCC Debug, sanitizers" tests build-asan -LE no-sanitizer

# ThreadSanitizer over the layers that run threads of their own: the engine (the pager's spill
# writer, the row check and table copy of compaction), the import and the derive steps. Only
# their four test programs are built (with clang; GCC where clang is missing), and they run side
# by side, each as one process, rather than under ctest, which would look for every other
# program of the build.
tsan_programs=(jet engine import derive)
build_tsan() {
  local cc=gcc cxx=g++
  if command -v clang++ >/dev/null 2>&1; then cc=clang cxx=clang++; fi
  CC="$cc" CXX="$cxx" cmake -S . -B build-tsan -G Ninja -DPYLORAK_WARNINGS_AS_ERRORS=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYLORAK_TSAN=ON -DPYLORAK_BUILD_GUI=OFF \
    -DPYLORAK_BUILD_BENCH=OFF >/dev/null &&
    cmake --build build-tsan -j "$jobs" --target "${tsan_programs[@]/%/_tests}"
}
tests_tsan() {
  local area pids=() failed=0
  for area in "${tsan_programs[@]}"; do
    (cd "build-tsan/tests/$area" &&
       TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/scripts/tsan.supp" \
       "./${area}_tests" --gtest_brief=1 >"../${area}_tests.log" 2>&1) &
    pids+=($!)
  done
  for area in "${!pids[@]}"; do
    if ! wait "${pids[$area]}"; then
      echo "ThreadSanitizer: ${tsan_programs[$area]}_tests failed:"
      tail -n 60 "build-tsan/tests/${tsan_programs[$area]}_tests.log"
      failed=1
    fi
  done
  return "$failed"
}
stage "build: ThreadSanitizer (build-tsan/)" build_tsan
stage "tests: ThreadSanitizer, engine, import, derive" tests_tsan

stage "build: GCC Release (build-release/)" build build-release -DCMAKE_BUILD_TYPE=Release
stage "tests: GCC Release${extra_tests:+, some}" tests build-release "${extra_tests[@]}"

build_clang() { CC=clang CXX=clang++ build "$@"; }
stage "build: clang RelWithDebInfo (build-clang/)" build_clang build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "tests: clang RelWithDebInfo${extra_tests:+, some}" tests build-clang "${extra_tests[@]}"

stage "Windows: cross build, tests under Wine" bash scripts/windows-test.sh "$here/build/src/cli/pylorak-cli"

# The engine's reader under libFuzzer for a minute (seeded with the Access-made fixtures and the
# files the engine writes), when clang's libFuzzer is installed; a crash fails the script.
fuzz() {
  local probe
  probe="$(mktemp -d)"
  if command -v clang++ >/dev/null 2>&1 &&
     echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
       clang++ -fsanitize=fuzzer -x c++ - -o "$probe/probe" >/dev/null 2>&1; then
    rm -rf "$probe"
    FUZZ_CLI="$here/build/src/cli/pylorak-cli" FUZZ_BUILD_JOBS="$jobs" bash scripts/fuzz.sh 60
  else
    rm -rf "$probe"
    echo "test.sh: clang's libFuzzer is not installed; the fuzz run is left out" >&2
  fi
}
stage "fuzz: the engine's reader, one minute" fuzz

echo
echo "==== Summary (${SECONDS} s in all)"
printf '%s\n' "${summary[@]}"
if [ "$failed" -ne 0 ]; then
  echo "test.sh: FAILED (the output of each failed stage is above, under its ==== line)"
  exit 1
fi
echo "test.sh: everything passed"
