#!/usr/bin/env bash
# The soak run, pressed at random against a shop that misbehaves at random:
#   bash tests/soak/run_soak.sh         the Linux program, built with
#       AddressSanitizer and UBSan (the soak preset), under Xvfb
#   bash tests/soak/run_soak.sh wine    the x86_64 build of the same sources
#       (soak-windows-x86_64 preset) under wine64, in the Chinese locale that
#       the Wine tests give Wine (tests/harness/wine.py). No sanitizers there:
#       it passes on no hang, code 0 at every end and no crash.
# Both talk to the shop on ports 8775/8776. SOAK_SECONDS sets the length of
# each seed's run (default 180 on Linux, 60 under Wine), SOAK_SEED replays a
# run. SOAK_WINE_BUILD names an x86_64 Windows build folder of these sources
# made already (the test command's, the same but for the ports it talks to):
# the Wine soak then runs that one, on its ports, in place of a build of its
# own. Ends with "N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
. scripts/results.sh

platform=${1:-linux}
case $platform in
linux)
  preset=soak what="the soak build" seconds=${SOAK_SECONDS:-180} slack=300
  # The program, its skin library and skin, and its assets: nothing else is run.
  targets=(tolvane SkinH_EL skin_default_file)
  kept="logs, backtraces and sanitizer reports"
  bound=(timeout) ;;
wine)
  preset=soak-windows-x86_64 what="the soak's Windows build" seconds=${SOAK_SECONDS:-60} slack=600
  # The program, its skin library and skin, and the probe that drives it.
  targets=(tolvane SkinH_EL skin_default_file probe)
  kept="logs and backtraces"
  # In the foreground: Wine's console programs stop when a background
  # process group touches the terminal.
  bound=(timeout --foreground)
  # Wine links the prefix's desktop into HOME: a home of the run's own keeps
  # the program's shortcut out of the real one.
  HOME=$(mktemp -d /tmp/tolvane-soak-wine-home.XXXXXX)
  export HOME
  trap 'rm -rf "$HOME"' EXIT ;;
*)
  results_broken "no soak for $platform: linux or wine"
  exit 2 ;;
esac

# SOAK_SEED may name several seeds (blanks or commas between), each run that long.
seeds=$(tr ',' ' ' <<<"${SOAK_SEED:-}" | wc -w)
[ "$seeds" -gt 0 ] || seeds=1
# The ports a build folder's program talks to, from its cache: "SHOP OFFICIAL".
build_ports() {
  local cache=$1/CMakeCache.txt shop official
  shop=$(sed -n 's/^SHOP_HOST:STRING=127\.0\.0\.1://p' "$cache" 2>/dev/null)
  official=$(sed -n 's/^OFFICIAL_HOST:STRING=127\.0\.0\.1://p' "$cache" 2>/dev/null)
  [ -n "$shop" ] && [ -n "$official" ] && echo "$shop $official"
}

# Whether a build folder is one of the x86_64 Windows program, as the
# soak-windows-x86_64 preset makes it but for its ports.
x86_64_windows_build() {
  local cache=$1/CMakeCache.txt
  grep -q '^CMAKE_TOOLCHAIN_FILE:.*/cmake/mingw-x86_64\.cmake$' "$cache" 2>/dev/null &&
    grep -qx 'CMAKE_BUILD_TYPE:STRING=MinSizeRel' "$cache"
}

dir=build/$preset
ports=()
if [ "$platform" = wine ] && [ -n "${SOAK_WINE_BUILD:-}" ] && x86_64_windows_build "$SOAK_WINE_BUILD" &&
  read -r shop_port official_port < <(build_ports "$SOAK_WINE_BUILD"); then
  dir=$SOAK_WINE_BUILD
  ports=(--shop-port "$shop_port" --official-port "$official_port")
  echo "the soak runs the build in $dir, on its ports $shop_port/$official_port"
  # Up to date already, as a rule: this only checks.
  cmake --build "$dir" -j2 --target "${targets[@]}" >/dev/null || {
    results_broken "$what failed"
    exit 1
  }
elif ! { cmake --preset $preset >/dev/null && cmake --build --preset $preset --target "${targets[@]}"; }; then
  results_broken "$what failed"
  exit 1
fi

work=$dir/logs
rm -rf "$work"
mkdir -p "$work"
echo "$kept: $work"
# The driver keeps its own deadlines; this one only catches the driver itself.
"${bound[@]}" --kill-after=30 $((seeds * (seconds + 400) + slack)) /usr/bin/python3 -m tests.soak.soak \
  --platform "$platform" --bin "$dir/bin" --work "$work" --seconds "$seconds" "${ports[@]}"
status=$?
if [ $status -eq 124 ] || [ $status -eq 137 ]; then
  results_broken "the soak driver itself hung"
fi
exit $status
