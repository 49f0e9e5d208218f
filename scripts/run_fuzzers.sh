#!/usr/bin/env bash
# Builds the fuzzers of fuzz/ (preset "fuzz": clang, libFuzzer, ASan, UBSan) and
# runs each for a bounded time, starting from a copy of its seed corpus in
# fuzz/corpus/, so the repository is never changed. Installs what is missing
# first. Ends with one line "N passed, M failed", one count per fuzzer.
#
#   bash scripts/run_fuzzers.sh [target...]     e.g. url profile_file
#   FUZZ_SECONDS=300 bash scripts/run_fuzzers.sh
#   FUZZ_SEED=7 FUZZ_RUNS=100000 bash scripts/run_fuzzers.sh
#
# By default each fuzzer runs for FUZZ_SECONDS (25) from a new random seed.
# FUZZ_SEED fixes the seed, and FUZZ_RUNS a number of inputs in place of the
# time: with both, a run goes the same way each time, as the test command's
# does. Each fuzzer's line gives the seed it ran with.
#
# An input that breaks a fuzzer is kept in build/fuzz/crashes/, its log in
# build/fuzz/logs/.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
. scripts/results.sh

seconds=${FUZZ_SECONDS:-25}
seed=${FUZZ_SEED:-0} # 0: libFuzzer draws one
runs=${FUZZ_RUNS:-}
if [ -n "$runs" ]; then
  bound=(-runs="$runs")
  bound_text=""
else
  bound=(-max_total_time="$seconds")
  bound_text=" in ${seconds} s"
fi
# libFuzzer also learns from the values its target compares, pointers among
# them: with a fixed seed, the addresses are fixed too.
same_addresses=()
if [ "$seed" != 0 ] && setarch "$(uname -m)" -R true 2>/dev/null; then
  same_addresses=(setarch "$(uname -m)" -R)
fi

if ! bash scripts/install_missing.sh clang libclang-rt-14-dev llvm-14 cmake make; then
  results_broken "could not install what the fuzzers need"
  exit 1
fi

if (($#)); then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzzer.cpp; do
    name=${source##*/}
    targets+=("${name%_fuzzer.cpp}")
  done
fi

build=build/fuzz
if ! { cmake --preset fuzz >/dev/null && cmake --build --preset fuzz; }; then
  results_broken "the fuzzers did not build" "${#targets[@]}"
  exit 1
fi

crashes=$build/crashes
logs=$build/logs
mkdir -p "$crashes" "$logs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
export UBSAN_OPTIONS=print_stacktrace=1

passed=0
failed=0
for target in "${targets[@]}"; do
  fuzzer=$build/bin/${target}_fuzzer
  log=$logs/$target.log
  if [ ! -x "$fuzzer" ] || [ ! -d "fuzz/corpus/$target" ]; then
    echo "FAIL $target: no fuzzer or no seed corpus of that name"
    failed=$((failed + 1))
    continue
  fi
  corpus=$work/$target
  mkdir -p "$corpus"
  cp fuzz/corpus/"$target"/* "$corpus"/
  stamp=$work/$target.start
  touch "$stamp"
  # A single input that takes seconds is a hang, and a failure like a crash.
  # No other process shares the corpus, so it is never read again (which
  # would make a run depend on the clock).
  "${same_addresses[@]}" "$fuzzer" "${bound[@]}" -seed="$seed" -reload=0 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$crashes/$target-" "$corpus" >"$log" 2>&1
  status=$?
  done_runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)
  used_seed=$(sed -nE 's/^INFO: Seed: ([0-9]+).*/\1/p' "$log" | head -1)
  if [ "$status" -eq 0 ]; then
    echo "ok   $target: ${done_runs:-?} inputs$bound_text (seed ${used_seed:-?}), $(find "$corpus" -type f | wc -l) in the working corpus"
    passed=$((passed + 1))
  else
    echo "FAIL $target (exit status $status, seed ${used_seed:-?}); log: $log"
    grep -E -m12 'property broken|^  .* at .*:[0-9]+$|ERROR: |runtime error|SUMMARY' "$log"
    find "$crashes" -name "$target-*" -newer "$stamp" | while read -r input; do
      echo "  kept: $input"
      echo "  reproduce: $fuzzer $input"
    done
    failed=$((failed + 1))
  fi
done

results_line "$passed" "$failed"
[ "$failed" -eq 0 ]
