#!/usr/bin/env bash
# The product itself, the 32-bit tolvane.exe, under wine32: a lean table of
# checks that reaches every place where 32-bit code can differ (calling
# conventions, structure sizes, the skin library's entry points).
#
#   bash tests/e2e/wine32/run_32bit_tests.sh [--vm]
#
# Where this machine's kernel runs 32-bit code, the table runs here. Where it
# does not, it runs inside a small VM under software emulation whose kernel
# does (tests/vm), with the same harness and test code, seen there at the same
# paths. --vm takes the VM in any case. Installs what is missing first; ends
# with one line "N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/../../.."
repo=$(pwd)
. scripts/results.sh

in_vm=0
[ "${1:-}" = "--vm" ] && in_vm=1

# The test command has done the setup already, and says so.
if [ "${TOLVANE_SETUP_DONE:-}" != 1 ]; then
  bash scripts/setup-linux.sh >/dev/null && bash scripts/setup-windows-deps.sh >/dev/null || {
    results_broken "the setup failed"
    exit 1
  }
fi

# The build talks to the shop on the ports the tests' shop listens on.
shop=127.0.0.1:${TOLVANE_SHOP_PORT:-8765}
official=127.0.0.1:${TOLVANE_OFFICIAL_PORT:-8766}
cache=$repo/build/windows/CMakeCache.txt
if [ ! -f "$repo/build/windows/bin/tolvane.exe" ] || ! grep -qx "SHOP_HOST:STRING=$shop" "$cache" ||
  ! grep -qx "OFFICIAL_HOST:STRING=$official" "$cache"; then
  cmake --preset windows -DSHOP_HOST="$shop" -DOFFICIAL_HOST="$official" >/dev/null || {
    results_broken "the Windows build does not configure"
    exit 1
  }
fi
# Up to date in any case: the VM sees the build as it is when it boots.
cmake --build --preset windows >/dev/null || {
  results_broken "the Windows build failed"
  exit 1
}

table=(env TOLVANE_WINE_BIN="$repo/build/windows/bin" TOLVANE_WINE_LOADER=/usr/lib/wine/wine
  TOLVANE_WINEARCH=win32 TOLVANE_PRODUCT_EXE="$repo/build/windows/bin/tolvane.exe"
  /usr/bin/python3 tests/run_python_tests.py tests/e2e/wine32)

if [ $in_vm -eq 0 ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo "32-bit tests: under wine32 on this machine"
  # In the foreground: Wine's console programs stop when a background
  # process group touches the terminal.
  timeout --foreground --kill-after=30 900 "${table[@]}"
  status=$?
  [ $status -eq 124 ] || [ $status -eq 137 ] && results_broken "the 32-bit tests took too long"
  exit $status
fi

echo "32-bit tests: this machine's kernel runs no 32-bit code; under wine32 in a VM"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
bash tests/vm/run_in_vm.sh --bound 900 -- "${table[@]}" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
# A VM that did not come to the table's closing line counts as a failure.
results_read "$log" >/dev/null || results_broken "the 32-bit tests did not run to their end in the VM"
exit $status
