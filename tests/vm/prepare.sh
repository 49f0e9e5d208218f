#!/usr/bin/env bash
# Makes what the test VM boots, from Debian's packages: QEMU (installed), and
# a kernel and a static busybox (fetched and unpacked into build/deps/vm, not
# installed: the host needs neither, and a kernel package would run its boot
# hooks on the host). Writes build/vm/vmlinuz and build/vm/initramfs.cpio.gz.
# Skips every step already done; prints the two paths' folder when ready.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
deps=$repo/build/deps/vm
made=$repo/build/vm

log() { echo "vm: $*" >&2; }

bash scripts/install_missing.sh qemu-system-x86 >&2

# The modules that mount the host's root: virtio's PCI transport, 9p over it
# and the overlay above it. modprobe brings what each needs.
modules=(virtio_pci 9pnet_virtio 9p overlay)

if [ -f "$made/vmlinuz" ] && [ -f "$made/initramfs.cpio.gz" ] &&
  [ "$made/initramfs.cpio.gz" -nt tests/vm/init ]; then
  echo "$made"
  exit 0
fi

mkdir -p "$deps" "$made"
if ! ls "$deps"/linux-image-*.deb >/dev/null 2>&1 || ! ls "$deps"/busybox-static_*.deb >/dev/null 2>&1; then
  # linux-image-amd64 names the current kernel package of the release.
  kernel=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[^ ]*\)$/\1/p' | head -1)
  if [ -z "$kernel" ]; then
    apt-get update -qq
    kernel=$(apt-cache depends linux-image-amd64 | sed -n 's/^ *Depends: \(linux-image-[^ ]*\)$/\1/p' | head -1)
  fi
  [ -n "$kernel" ] || { log "linux-image-amd64 names no kernel package"; exit 1; }
  log "fetching $kernel and busybox-static"
  rm -f "$deps"/*.deb
  fetch=$(mktemp -d)
  (cd "$fetch" && apt-get download -qq -o APT::Sandbox::User=root "$kernel" busybox-static) || { rm -rf "$fetch"; exit 1; }
  mv "$fetch"/*.deb "$deps"/
  rm -rf "$fetch"
fi

unpacked=$deps/unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
dpkg-deb -x "$(ls "$deps"/linux-image-*.deb | head -1)" "$unpacked"
dpkg-deb -x "$(ls "$deps"/busybox-static_*.deb | head -1)" "$unpacked"
busybox=$unpacked/bin/busybox
version=$(ls "$unpacked/lib/modules" | head -1)
"$busybox" depmod -b "$unpacked" "$version"

root=$made/initramfs
rm -rf "$root"
mkdir -p "$root/bin" "$root/proc" "$root/sys" "$root/dev" "$root/lib/modules/$version"
cp "$busybox" "$root/bin/busybox"
for applet in sh mount mkdir cat modprobe insmod ip hostname chroot poweroff sync sleep; do
  ln -s busybox "$root/bin/$applet"
done
cp tests/vm/init "$root/init"
chmod 755 "$root/init"

# Each module with what it depends on, as modules.dep lists them.
dep=$unpacked/lib/modules/$version/modules.dep
for module in "${modules[@]}"; do
  line=$(grep -E "/$module\.ko(\.[a-z]+)?:" "$dep") || { log "the kernel has no module $module"; exit 1; }
  for file in ${line/:/}; do
    mkdir -p "$root/lib/modules/$version/$(dirname "$file")"
    cp "$unpacked/lib/modules/$version/$file" "$root/lib/modules/$version/$file"
  done
done
"$busybox" depmod -b "$root" "$version"

cp "$unpacked/boot/vmlinuz-$version" "$made/vmlinuz"
(cd "$root" && find . | "$busybox" cpio -o -H newc 2>/dev/null | gzip -1 >"$made/initramfs.cpio.gz.new")
mv "$made/initramfs.cpio.gz.new" "$made/initramfs.cpio.gz"
rm -rf "$root" "$unpacked"
log "kernel $version and its initramfs are in $made"
echo "$made"
