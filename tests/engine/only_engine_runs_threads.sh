#!/usr/bin/env bash
# The work of the program (import, derive, schema, core, common, cli) reads as plain procedures:
# threads, locks, condition variables, atomics and cache prefetches live in src/engine/ (its
# read-ahead and write-behind), src/platform/ and the window program's worker in src/app/ only.
# The engine's own machinery for them (the batches it hands between threads, data laid out by
# cache line, its load hints) is used through the engine's streams only, never outside it.
# Usage: only_engine_runs_threads.sh SOURCE_DIR
set -euo pipefail
src="$1/src"
constructs='std::(thread|jthread|async|mutex|timed_mutex|recursive_mutex|shared_mutex|condition_variable(_any)?|atomic(_flag|_ref)?|future|shared_future|promise|packaged_task|lock_guard|unique_lock|scoped_lock|shared_lock|counting_semaphore|binary_semaphore|latch|barrier)\b|__builtin_prefetch|_mm_prefetch|\bpthread_[a-z_]+\(|#[[:space:]]*include[[:space:]]*<(thread|mutex|shared_mutex|condition_variable|future|atomic|semaphore|latch|barrier|stop_token|xmmintrin\.h)>'
found="$(grep -rEn --include='*.cpp' --include='*.h' "$constructs" "$src" |
         grep -vE "^$src/(engine|platform|app)/" || true)"
if [ -n "$found" ]; then
  echo "Threads, locks or prefetches outside src/engine/, src/platform/ and src/app/:" >&2
  echo "$found" >&2
  exit 1
fi
machinery='\balignas\b|\bdao::(AheadWork|BehindWork|WorkAhead|WorkBehind|Batches)\b|\bLoad(Row|RowBuffers|Text)Soon\b|\bPrefetch[A-Za-z]*\('
found="$(grep -rEn --include='*.cpp' --include='*.h' "$machinery" "$src" | grep -vE "^$src/engine/" || true)"
if [ -n "$found" ]; then
  echo "The engine's batches, cache-line layouts or load hints used outside src/engine/:" >&2
  echo "$found" >&2
  exit 1
fi
echo "only src/engine/, src/platform/ and src/app/ run threads"
