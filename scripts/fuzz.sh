#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (AddressSanitizer and
# UndefinedBehaviorSanitizer, the pool in debug mode) and runs each for SECONDS.
#   scripts/fuzz.sh [SECONDS]      (default 60 per target)
# Seeds: builder-written models and config/Config.vnt; the corpus grows in
# build-fuzz/fuzz-corpus/<target>, and an input that fails is kept in build-fuzz/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
seconds=${1:-60}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
# Absolute: the targets change into a working directory of their own.
dir="$PWD/build-fuzz"

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DPLANEX_FUZZ=ON -DPLANEX_TESTS=OFF -DPLANEX_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzz_convert fuzz_settings fuzz_access fuzz_make_seeds

seeds="$dir/fuzz-seeds"
"$dir/bin/fuzz_make_seeds" "$seeds"
mkdir -p "$dir/fuzz-artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export VANT_UI=console

status=0
for t in convert settings access; do
  corpus="$dir/fuzz-corpus/$t"
  mkdir -p "$corpus"
  if [ "$t" = settings ]; then seed="$seeds/settings"; else seed="$seeds/models"; fi
  log="$dir/fuzz-$t.log"
  echo "fuzz: $t for ${seconds}s"
  if ! "$dir/bin/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="$dir/fuzz-artifacts/$t-" -print_final_stats=1 "$corpus" "$seed" >"$log" 2>&1; then
    echo "fuzz: $t FAILED (see $log)"
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" | head -20 || true
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | sed "s/^/fuzz: $t /" || true
  fi
done
exit $status
