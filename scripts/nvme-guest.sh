#!/usr/bin/env bash
# Boots Debian's cloud kernel under QEMU (TCG: no KVM needed) with emulated NVMe controllers and runs
# one command inside the guest, as root, with the host's programs and libraries it needs copied into
# a busybox initramfs. The guest's /out (an ext4 file system on one more NVMe controller, which the
# guest mounts, so it is a disk in use by the system) comes back to the host.
#
#   scripts/nvme-guest.sh [options] -- COMMAND [ARGUMENT...]
#
#   --disk SERIAL:SIZE[:intel][:warning=N]   one NVMe controller with a fresh sparse disk of SIZE
#                                   (truncate's sizes: 3G, 512M); "intel" gives it Intel's PCI IDs,
#                                   warning=N sets its SMART critical warning. Repeatable; in PCI
#                                   order from slot 4 on, the /out controller after them.
#   --with PATH                     a file or folder put into the guest at its own path; an ELF file
#                                   brings the libraries ldd names for it. Repeatable.
#   --env NAME=VALUE                set for the command. Repeatable.
#   --out DIR                       where the guest's /out is copied (default: not copied)
#   --work DIR                      kernel cache and run folders (default: build/nvme-guest)
#   --timeout SECONDS               bound of the boot and the run together (default 300)
#
# Exit code: the command's; 77 when the guest cannot be had here (no qemu-system-x86, busybox-static,
# e2fsprogs, or no linux-image-cloud-amd64 from apt), with the reason on standard error; 124 when the
# bound passed. The kernel package is fetched once with apt-get download into the work folder's
# kernel/ (or taken from $ZENTROVA_GUEST_KERNEL, a vmlinuz). Everything else is removed on exit.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
work="$here/build/nvme-guest"
timeout_s=300
out_dir=""
disks=()
withs=()
envs=()
while [ $# -gt 0 ]; do
  case $1 in
    --disk) disks+=("$2"); shift 2 ;;
    --with) withs+=("$2"); shift 2 ;;
    --env) envs+=("$2"); shift 2 ;;
    --out) out_dir=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "nvme-guest: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [options] -- COMMAND [ARGUMENT...]" >&2; exit 2; }

skip() { echo "nvme-guest: SKIPPED: $*" >&2; exit 77; }

for tool in qemu-system-x86_64 mkfs.ext4 debugfs cpio timeout; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup.sh installs it)"
done
busybox=$(command -v busybox || true)
[ -n "$busybox" ] && ! ldd "$busybox" >/dev/null 2>&1 || skip "a static busybox is not installed (busybox-static)"

# ---- the kernel ----
mkdir -p "$work/kernel"
kernel=${ZENTROVA_GUEST_KERNEL:-}
if [ -z "$kernel" ]; then
  kernel=$(ls "$work"/kernel/vmlinuz-* 2>/dev/null | head -n1 || true)
fi
if [ -z "$kernel" ]; then
  package=$(apt-cache depends linux-image-cloud-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
  [ -n "$package" ] || skip "apt knows no linux-image-cloud-amd64 (run apt-get update)"
  fetch=$(mktemp -d "$work/kernel/fetch.XXXXXX")
  if ! (cd "$fetch" && timeout 120 apt-get download "$package" >/dev/null 2>&1); then
    rm -rf "$fetch"
    skip "apt-get download $package failed"
  fi
  dpkg-deb -x "$fetch"/*.deb "$fetch/x"
  cp "$fetch"/x/boot/vmlinuz-* "$work/kernel/"
  rm -rf "$fetch"
  kernel=$(ls "$work"/kernel/vmlinuz-* | head -n1)
fi

# ---- the run folder: disks, initramfs ----
run=$(mktemp -d "$work/run.XXXXXX")
qemu_pid=""
cleanup() {
  if [ -n "$qemu_pid" ] && kill -0 "$qemu_pid" 2>/dev/null; then kill -9 "$qemu_pid" 2>/dev/null || true; fi
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

root="$run/root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,out,etc,run}
cp "$busybox" "$root/bin/busybox"

# copy PATH [as PATH]: a file at its own path (symbolic links followed), keeping the path's name.
copy() {
  local source=$1 target=${2:-$1}
  [ -e "$root$target" ] && return 0
  mkdir -p "$root$(dirname "$target")"
  cp -L "$source" "$root$target"
}
with_file() {
  local file=$1
  copy "$file"
  if head -c4 "$file" 2>/dev/null | grep -q $'\x7fELF'; then
    # "name => /path (address)" and "/lib64/ld-linux-x86-64.so.2 (address)"
    while read -r path; do
      [ -n "$path" ] && [ -e "$path" ] && copy "$path"
    done < <(ldd "$file" 2>/dev/null | awk '/=> \// {print $3} /^\t\// {print $1}')
  fi
}
for item in "${withs[@]}"; do
  if [ -d "$item" ]; then
    while IFS= read -r -d '' f; do with_file "$f"; done < <(find -L "$item" -type f -print0)
  elif [ -e "$item" ]; then
    with_file "$item"
  else
    echo "nvme-guest: $item does not exist" >&2; exit 2
  fi
done

{
  echo '#!/bin/sh'
  for e in "${envs[@]}"; do printf 'export %q\n' "$e"; done
  printf 'cd /tmp\n'
  printf '%q ' "$@"; echo
} > "$root/command"
chmod +x "$root/command"

cat > "$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin:/sbin:/usr/bin:/usr/sbin HOME=/tmp
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
# /tmp stays on the initramfs (already in memory): a tmpfs over it would hide the programs and
# files copied there from a build tree under /tmp.
chmod 1777 /tmp
mkdir -p /dev/shm && mount -t tmpfs tmpfs /dev/shm
hostname nvme-guest
# The /out file system: the namespace of the controller with the serial ZENTROVA-OUT.
for b in /sys/block/nvme*; do
  [ "$(cat "$b/device/serial" 2>/dev/null | tr -d ' ')" = ZENTROVA-OUT ] && mount -t ext4 "/dev/${b##*/}" /out
done
echo "ZENTROVA-GUEST-START"
/command </dev/null >/dev/console 2>&1
rc=$?
sync
umount /out 2>/dev/null
echo "ZENTROVA-GUEST-EXIT $rc"
poweroff -f
INIT
chmod +x "$root/init"
# Owned by root in the guest, whoever builds it here.
(cd "$root" && find . | cpio -o -H newc -R 0:0 --quiet) > "$run/initramfs.cpio"

drive_args=()
slot=4
index=0
for disk in "${disks[@]}" "ZENTROVA-OUT:64M:out"; do
  IFS=: read -r serial size rest <<<"$disk"
  image="$run/disk$index.img"
  extra=""
  for option in ${rest//:/ }; do
    case $option in
      intel) extra+=",use-intel-id=on" ;;
      warning=*) extra+=",smart_critical_warning=${option#warning=}" ;;
      out) mkfs.ext4 -q -F -E root_owner=0:0 "$image" "$size" >/dev/null ;;
      *) echo "nvme-guest: unknown disk option $option" >&2; exit 2 ;;
    esac
  done
  [ -e "$image" ] || truncate -s "$size" "$image"
  drive_args+=(-drive "file=$image,if=none,id=d$index,format=raw"
               -device "nvme,serial=$serial,drive=d$index,addr=$(printf '0x%x' $slot)$extra")
  slot=$((slot + 1))
  index=$((index + 1))
done

console="$run/console.log"
timeout --kill-after=10 "$timeout_s" qemu-system-x86_64 -machine q35 -accel tcg -cpu max -m 2048 \
  -display none -monitor none -serial "file:$console" -no-reboot \
  -kernel "$kernel" -initrd "$run/initramfs.cpio" \
  -append "console=ttyS0 quiet panic=-1 rdinit=/init" \
  "${drive_args[@]}" </dev/null &
qemu_pid=$!
set +e
wait "$qemu_pid"
qemu_rc=$?
set -e
qemu_pid=""
# The guest's own lines, without the kernel's.
sed -n '/^ZENTROVA-GUEST-START/,/^ZENTROVA-GUEST-EXIT/p' "$console" | sed '1d;$d' | tr -d '\r'
rc=$(sed -n 's/^ZENTROVA-GUEST-EXIT \([0-9]*\).*/\1/p' "$console" | tr -d '\r' | tail -n1)
if [ -z "$rc" ]; then
  echo "nvme-guest: the guest did not finish (qemu exit $qemu_rc); its console:" >&2
  tail -n 40 "$console" >&2
  [ "$qemu_rc" = 124 ] && exit 124
  exit 1
fi
if [ -n "$out_dir" ]; then
  mkdir -p "$out_dir"
  debugfs -R "rdump / $out_dir" "$run/disk$((index - 1)).img" >/dev/null 2>&1 || true
fi
exit "$rc"
