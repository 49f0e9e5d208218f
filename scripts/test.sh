#!/usr/bin/env bash
# The test command: installs what is missing, builds everything and runs every
# test suite. Ends with one line "N passed, M failed" over all suites.
#
# It goes the same way each time it runs: the soaks and the fuzzers take the
# fixed seeds below (printed as they start); random seeds and longer runs are
# their own commands (README). Its builds talk to the shop on ports of their
# own, so the program of `scripts/run.sh` (8765/8766) and the tests can run at
# once; TOLVANE_SHOP_PORT and TOLVANE_OFFICIAL_PORT choose others.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/results.sh

export TOLVANE_SHOP_PORT=${TOLVANE_SHOP_PORT:-8785}
export TOLVANE_OFFICIAL_PORT=${TOLVANE_OFFICIAL_PORT:-8786}
hosts=(-DSHOP_HOST="127.0.0.1:$TOLVANE_SHOP_PORT" -DOFFICIAL_HOST="127.0.0.1:$TOLVANE_OFFICIAL_PORT")

# Each Linux seed reaches within its first two starts (the shop's answers for
# the status and notice files follow the seed and how often a file was asked
# for, and each start's status word follows the seed and the start's number,
# so these were found by working the answers out for many seeds, then seen in
# a run):
#   3475: a 101 alone before the status answer "no", then a notice with a lead
#         byte followed by a byte that cannot come second; an empty status; a
#         first run
#   3668: a status file trickled a few bytes a second (37 s, beyond the
#         program's bound of 20 s on a fetch); then the notice in UTF-8
#   315:  the home page; then a redirect "HTTP/1.0 302" whose "Location :"
#         has a blank before its colon, with 1.2 MB of body
# The Wine seed: a status file trickled from its first byte (50 s), then a notice
# with a lone 0x80 byte; then the home page.
soak_seeds="3475 3668 315"
soak_wine_seed=3230
# One seed for every fuzzer, and a number of inputs in place of a time.
fuzz_seed=1
fuzz_runs=200000

bash scripts/setup-linux.sh || exit 1
[ -x scripts/setup-windows-deps.sh ] && { bash scripts/setup-windows-deps.sh || exit 1; }
# The suites that would run the setup on their own do not run it again.
export TOLVANE_SETUP_DONE=1

passed=0
failed=0
suites_failed=()
log_dir=build/test-logs
mkdir -p "$log_dir"

# Runs one suite, shows its output and adds its counts.
suite() {
  local name=$1
  shift
  echo "=== $name"
  local log="$log_dir/$name.log"
  local started=$SECONDS
  "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  # What each suite costs, so that the whole stays within CI's time.
  echo "=== $name took $((SECONDS - started)) s"
  count "$name" "$log" "$status"
}

# A suite run beside suites that mostly wait, so that their timing stays
# about as it is alone. One that only keeps processors busy for a fixed amount
# of work, with no check of its own that depends on time (the fuzzers), goes
# in the idle scheduling class ("idle"): it takes only the processor time the
# others leave (a nice level of 19 still takes a share of a busy processor
# from them). One with time bounds of its own (the 32-bit VM, whose Wine
# waits for its programs) goes at nice 19 ("nice"): in the idle class a busy
# suite beside it could starve it past its bounds. Its output is shown when
# it is waited for (suite_wait).
declare -A beside_pid beside_started
suite_beside() {
  local class=$1 name=$2
  shift 2
  echo "=== $name starts beside the next suites"
  beside_started[$name]=$SECONDS
  local idle=(nice -n 19)
  [ "$class" = idle ] && chrt --idle 0 true 2>/dev/null && idle=(chrt --idle 0 nice -n 19)
  "${idle[@]}" "$@" >"$log_dir/$name.log" 2>&1 &
  beside_pid[$name]=$!
}

suite_wait() {
  local name=$1 status
  wait "${beside_pid[$name]}"
  status=$?
  echo "=== $name"
  cat "$log_dir/$name.log"
  echo "=== $name took $((SECONDS - beside_started[$name])) s, beside other suites"
  count "$name" "$log_dir/$name.log" "$status"
}

# Adds a suite's counts, read from the closing line its runner prints
# (scripts/results.sh).
count() {
  local name=$1 log=$2 status=$3
  local counts p f
  if counts=$(results_read "$log"); then
    read -r p f <<<"$counts"
  else
    p=0
    f=1
  fi
  if [ "$status" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi
  passed=$((passed + p))
  failed=$((failed + f))
  [ "$status" -eq 0 ] || suites_failed+=("$name")
}

# Configures a preset (with any settings given after it) and builds it.
build() {
  cmake --preset "$@" >/dev/null && cmake --build --preset "$1"
}

echo "shop ports of the tests: $TOLVANE_SHOP_PORT, $TOLVANE_OFFICIAL_PORT"
echo "fixed seeds: soak $soak_seeds, Wine soak $soak_wine_seed, fuzzers $fuzz_seed ($fuzz_runs inputs each)"
build_ok=1
build unit || build_ok=0
build linux "${hosts[@]}" || build_ok=0
[ $build_ok -eq 1 ] || { results_broken "the build failed"; exit 1; }

suite unit bash scripts/run_unit_tests.sh
suite assets /usr/bin/python3 tests/run_python_tests.py assets/test_assets.py
suite shop-server /usr/bin/python3 tools/shop_server/test_shop_server.py
# The fuzzers (a fixed number of inputs each) beside the Linux windows, which
# mostly wait for the program.
suite_beside idle fuzz env FUZZ_SEED=$fuzz_seed FUZZ_RUNS=$fuzz_runs bash scripts/run_fuzzers.sh
suite linux-e2e /usr/bin/python3 tests/run_python_tests.py tests/e2e/linux
suite wayland-e2e /usr/bin/python3 tests/run_python_tests.py tests/e2e/wayland
suite_wait fuzz

if [ -f tests/e2e/wine/run_wine_tests.sh ]; then
  if build windows "${hosts[@]}"; then
    suite wine-e2e bash tests/e2e/wine/run_wine_tests.sh
    windows_built=1
  else
    suites_failed+=(windows-build)
    failed=$((failed + 1))
  fi
fi

# After the Windows build: the fetch table runs on both clients, the Windows
# one under Wine.
suite fetch-e2e /usr/bin/python3 tests/run_python_tests.py tests/e2e/fetch
suite packages bash tests/e2e/packages/run_package_tests.sh
suite bench-helpers /usr/bin/python3 tests/run_python_tests.py bench/test_helpers.py
suite soak-parts /usr/bin/python3 tests/run_python_tests.py tests/soak/test_soak_parts.py
# The 32-bit product under wine32: here, or in a VM where this kernel runs no
# 32-bit code. Its checks have generous bounds (it runs under software
# emulation), so it goes beside the soaks, whose program mostly waits for a
# shop that stalls.
[ "${windows_built:-0}" -eq 1 ] &&
  suite_beside nice wine32-e2e bash tests/e2e/wine32/run_32bit_tests.sh
suite soak env SOAK_SEED="$soak_seeds" SOAK_SECONDS=60 bash tests/soak/run_soak.sh
# The Wine soak runs the x86_64 build the Wine tests and the packages made
# (on this command's ports, none of whose suites runs any more), in place of a
# second build of the same sources for the soak's ports.
suite soak-wine env SOAK_SEED=$soak_wine_seed SOAK_SECONDS=60 SOAK_WINE_BUILD=build/windows-x86_64 \
  bash tests/soak/run_soak_wine.sh
[ "${windows_built:-0}" -eq 1 ] && suite_wait wine32-e2e

echo
[ ${#suites_failed[@]} -eq 0 ] || echo "failed suites: ${suites_failed[*]}"
results_line "$passed" "$failed"
[ "$failed" -eq 0 ]
