#!/usr/bin/env bash
# Runs one command in a small VM whose kernel runs 32-bit x86 code, for hosts
# whose own kernel does not: QEMU with software emulation only, booting
# Debian's kernel with the host's root shared read-only under a tmpfs overlay
# (tests/vm/init). The command runs as root in the repository, at the same
# path as here, and sees the host's programs and builds; what it writes stays
# in the VM, but for the folder in $TOLVANE_VM_OUT (shared with the host).
#
#   tests/vm/run_in_vm.sh [--bound SECONDS] -- COMMAND [ARG...]
#
# The command's output is shown as it comes and its exit code is this
# script's. A VM that does not boot, a job that does not end, or a run that
# outlasts its bound (900 s by default) exits non-zero with the tail of the
# VM's console, as does a job that fails.
set -uo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)

bound=900
while [ $# -gt 0 ]; do
  case $1 in
  --bound) bound=$2; shift 2 ;;
  --) shift; break ;;
  *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--bound SECONDS] -- COMMAND [ARG...]" >&2; exit 2; }

made=$(bash tests/vm/prepare.sh) || { echo "the test VM could not be prepared" >&2; exit 1; }

# The folder of the last run stays for a look; those of earlier runs go,
# unless their VM still runs.
mkdir -p build/vm
for earlier in build/vm/run.*; do
  [ -d "$earlier" ] || continue
  pid=$(cat "$earlier/vm.pid" 2>/dev/null)
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && continue
  rm -rf "$earlier"
done
out=$(mktemp -d "$repo/build/vm/run.XXXXXX")
chmod 777 "$out"
console=$out/console.log

# The job: the command in the repository, with the variables of ours that
# choose ports and builds, its output in the shared folder.
{
  echo "cd $(printf %q "$repo") || exit 1"
  env | grep -E '^TOLVANE_[A-Z0-9_]+=' | while IFS= read -r assignment; do
    echo "export $(printf %q "$assignment")"
  done
  echo "export TOLVANE_VM_OUT=$(printf %q "$out")"
  printf '%q ' "$@"
  echo ">$(printf %q "$out/output.log") 2>&1"
  echo "echo \$? >$(printf %q "$out/exit-code")"
} >"$out/job.sh"
: >"$out/output.log"

console_tail() {
  echo "--- the last lines of the VM's console (${console#"$repo"/}):"
  tail -n 40 "$console" 2>/dev/null | tr -d '\r'
  echo "---"
}

started=$(date +%s)
# -cpu max without SMAP: with it, QEMU 7.2's emulation faults on every return
# to 32-bit user code, and the kernel kills each 32-bit process.
timeout --kill-after=15 "$bound" qemu-system-x86_64 \
  -nodefaults -no-user-config -no-reboot -display none \
  -accel tcg,thread=multi -cpu max,-smap -smp 2 -m 4G \
  -kernel "$made/vmlinuz" -initrd "$made/initramfs.cpio.gz" \
  -append "console=ttyS0 panic=-1 tolvane.out=$out" \
  -serial "file:$console" \
  -fsdev local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap \
  -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
  -fsdev local,id=out,path="$out",security_model=none \
  -device virtio-9p-pci,fsdev=out,mount_tag=out \
  >"$out/qemu.log" 2>&1 &
vm=$!
echo $vm >"$out/vm.pid"
# The command's output as it comes; tail ends with the VM.
tail -n +1 -f --pid=$vm "$out/output.log" &
shower=$!
wait $vm
status=$?
wait $shower 2>/dev/null
elapsed=$(($(date +%s) - started))

if [ $status -eq 124 ] || [ $status -eq 137 ]; then
  echo "the VM outlasted its bound of $bound s"
  console_tail
  exit 1
fi
if [ $status -ne 0 ]; then
  echo "QEMU failed with code $status:"
  tail -n 20 "$out/qemu.log"
  console_tail
  exit 1
fi
if [ ! -s "$out/exit-code" ]; then
  echo "the job did not end in the VM (the VM ran $elapsed s)"
  console_tail
  exit 1
fi
code=$(cat "$out/exit-code")
echo "the VM ran $elapsed s; the job ended with code $code"
[ "$code" -eq 0 ] || console_tail
exit "$code"
