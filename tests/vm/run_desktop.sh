#!/usr/bin/env bash
# Boots a whole Debian 12 system under QEMU, as a desktop user has it:
# systemd, udev, logind with a user logged in on tty1, the project's
# Debian package installed with dpkg, and QEMU's printer ports.  The system
# is made with debootstrap once per build and cached; each boot runs on a
# throw-away copy of it, with a second disk that holds the guest script
# and what it needs.  The cases are compared as the other boots' are.
#
#   run_desktop.sh QEMU CACHE WORK DEB_DIR SDL_CLIENT HELPER SOURCE BOOT SCRIPT \
#                  VERSION -- QEMU_ARG...
#
# DEB_DIR holds the one .deb that package_build made; SDL_CLIENT
# is the SDL 2 program (vm_sdl_client), which runs on the guest's own SDL;
# the rest as for run_vm.sh.  Exit code 77 means skipped, with the reason:
# no QEMU, no debootstrap, not root, no Debian 12 mirror among apt's
# sources.  With LPTPAD_VM_REQUIRED=1 (CI) that is a failure instead.
# LPTPAD_VM_ACCEL=tcg|kvm overrides the choice, which is KVM where a short
# boot under it comes back.
set -uo pipefail

# About 60 s under KVM on an idle machine; TCG emulates every instruction
# of a whole systemd boot and is allowed many times that.
readonly kKvmSeconds=420
readonly kTcgSeconds=1500
readonly kProbeSeconds=20

qemu=$1 cache=$2 work=$3 deb_dir=$4 sdl_client=$5 helper=$6 source=$7 boot=$8 script=$9
program_version=${10}
shift 10
[[ ${1-} == "--" ]] && shift
qemu_args=("$@")

# shellcheck source=cases.sh
. "$source/cases.sh"

export PATH=$PATH:/usr/sbin:/sbin
[[ -n $qemu && -x $qemu ]] || skip "qemu-system-x86_64 is not installed (Debian package qemu-system-x86)"
[[ -x $sdl_client ]] || skip "$sdl_client was not built (Debian package libsdl2-dev)"
[[ -x $helper ]] || fail "$helper was not built"
debs=("$deb_dir"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb in $deb_dir, found: ${debs[*]}"

# The system, made again whenever the script that makes it changes.
mkdir -p "$cache"
exec 9>"$cache/desktop.lock"
flock 9
key=$(md5sum <"$source/desktop/make_root.sh" | cut -c1-12)
root=$cache/desktop-$key
if [[ ! -f $root/ready ]]; then
    rm -rf "$cache"/desktop-*
    start=$SECONDS
    made=$("$source/desktop/make_root.sh" "$root")
    status=$?
    echo "$made"
    [[ $status -eq $kSkip ]] && skip "$(tail -n 1 <<<"$made")"
    [[ $status -eq 0 ]] || fail "the Debian 12 system could not be made"
    echo "boot $boot: the system was made in $((SECONDS - start)) s"
fi
flock -u 9

# The second disk: the guest script and everything it runs beside the
# system's own programs.
rm -rf "$work"
disk=$work/disk
mkdir -p "$disk"
cp "${debs[0]}" "$disk/lptpad.deb"
cp "$sdl_client" "$disk/vm_sdl_client"
cp "$helper" "$disk/vm_helper"
cp "$source/guest/common.sh" "$disk/common.sh"
cp "$source/desktop/reader.py" "$disk/reader.py"
cp "$source/desktop/held.py" "$disk/held.py"
cp "$script" "$disk/run.sh"
mkfs.ext4 -q -F -L vm -d "$disk" "$work/vm.img" 64M || fail "mkfs.ext4 -d failed for the second disk"

# KVM only where a short boot under it comes back, as for the other boots:
# it has been seen to hang.  The probe's kernel finds no root and panics,
# which ends QEMU; the answer is kept with the system, for this QEMU.
accel=${LPTPAD_VM_ACCEL-}
if [[ -z $accel ]]; then
    probe_key=$("$qemu" --version | head -n 1)
    probe_file=$root/accel
    if [[ -f $probe_file && $(head -n 1 "$probe_file") == "$probe_key" ]]; then
        accel=$(sed -n 2p "$probe_file")
    else
        accel=tcg
        if [[ -r /dev/kvm && -w /dev/kvm ]]; then
            timeout --kill-after=5 "$kProbeSeconds" "$qemu" -accel kvm -m 256 -nodefaults \
                -nographic -no-reboot -monitor none -serial "file:$work/probe.log" \
                -kernel "$root/vmlinuz" -append "console=ttyS0 panic=-1 root=/dev/none" \
                </dev/null >/dev/null 2>&1
            grep -q 'Kernel panic' "$work/probe.log" 2>/dev/null && accel=kvm
        fi
        printf '%s\n%s\n' "$probe_key" "$accel" >"$probe_file"
    fi
fi
limit=$kTcgSeconds
[[ $accel == kvm ]] && limit=$kKvmSeconds

console=$work/console.log
echo "boot $boot: Debian $(cat "$root/ready"), accel $accel"
start=$SECONDS
timeout --kill-after=5 "$limit" "$qemu" -accel "$accel" -m 1024 -smp 2 -nodefaults -nographic \
    -no-reboot -monitor none -serial "file:$console" \
    -kernel "$root/vmlinuz" -initrd "$root/initrd.img" \
    -append "root=/dev/vda rw console=ttyS0 quiet loglevel=1 systemd.show_status=0 panic=-1" \
    -drive "file=$root/root.img,if=virtio,format=raw,snapshot=on" \
    -drive "file=$work/vm.img,if=virtio,format=raw" \
    "${qemu_args[@]}" </dev/null >"$work/qemu.log" 2>&1
status=$?
echo "boot $boot: QEMU ended with $status after $((SECONDS - start)) s"

finish_boot "$status" "$limit"
