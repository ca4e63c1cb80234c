#!/usr/bin/env bash
# Usage: fuzz/run.sh [seconds]
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz, runs each over its corpus, then
# fuzzes each for the given number of seconds (default 30). Fails on any
# crash, failed check, sanitizer report, leak or input that hangs.
# New inputs go to build-fuzz/fuzz/work-*, crashing ones to
# build-fuzz/fuzz/artifacts; the seed corpus in fuzz/corpus is only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
dir=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$dir" -DTOLVANE_FUZZ=ON \
  -DTOLVANE_SANITIZE=fuzzer-no-link,address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz_receiver fuzz_settings

# A settings file can carry a serialised value ("@Variant(...)") whose
# length field makes Qt reserve gigabytes. A plain build gets either address
# space it never touches or a null pointer, and Qt copes with both; under
# AddressSanitizer the first would fill memory, so here such a request
# fails, as on a system that does not overcommit.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=1024
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Runs a target, leaving out AddressSanitizer's line for each refused request.
run() {
  "$@" 2>&1 | { grep -v --line-buffered 'AddressSanitizer failed to allocate' || true; }
}

mkdir -p "$dir/fuzz/artifacts"
for target in receiver settings; do
  case $target in
    receiver) max_len=512 ;;
    settings) max_len=2048 ;;
  esac
  bin=$dir/fuzz/fuzz_$target
  work=$dir/fuzz/work-$target
  artifacts=$dir/fuzz/artifacts/$target-
  mkdir -p "$work"
  # Leak checks cost a full heap scan whenever an input leaves Qt's caches
  # larger, which slows fuzzing twentyfold: they run on the corpus before and
  # after, over every input that reached new code, and not while fuzzing.
  echo "== fuzz_$target: corpus, with leak checks =="
  run "$bin" -runs=0 -artifact_prefix="$artifacts" "$work" fuzz/corpus/$target
  echo "== fuzz_$target: ${seconds} s =="
  run "$bin" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" -detect_leaks=0 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$work" fuzz/corpus/$target
  echo "== fuzz_$target: new inputs, with leak checks =="
  run "$bin" -runs=0 -artifact_prefix="$artifacts" "$work"
done
