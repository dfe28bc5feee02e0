#!/usr/bin/env bash
# Boots Debian's own kernel under QEMU with a small initramfs, runs one
# guest script in it and compares each case the script reports with the
# expected files of its boot.
#
#   run_vm.sh QEMU CACHE WORK PROGRAM INPUT HELPER SOURCE BOOT SCRIPT \
#             APPEND MODULES TOOLS VERSION -- QEMU_ARG...
#
# QEMU is the qemu-system-x86_64 found at configure time (empty: none).
# CACHE holds the kernel package and busybox-static, unpacked, shared by
# every boot; WORK is this boot's own folder.  PROGRAM and INPUT are the programs under test,
# lptpad and lptpad-input, each copied in with the shared libraries it
# names; HELPER the static guest helper;
# SOURCE the folder of this script.  BOOT names the boot, whose expected
# files are SOURCE/expected/BOOT/CASE.txt; SCRIPT is the guest script.
# APPEND is added to the kernel command line, MODULES (space separated)
# are put into the guest with what they depend on, loaded by the script
# with `load`.  TOOLS (space separated) are more programs for the guest,
# each FILE=PACKAGE: a path, or a name looked up in PATH, copied into
# /usr/bin with its shared libraries; a missing one is a skip naming the
# Debian package.  VERSION is the program's, which the expected files
# write "@VERSION@".  The QEMU arguments after -- give the boot its devices.
#
# The guest reports on the serial console: "@@@ begin CASE" and
# "@@@ end CASE" around each case, "@@@ done" when the script finished.
# Expected files: lines starting with "#" are comments; "@VERSION@"
# stands for VERSION; a line ending in "<ANY>" matches any line that
# starts with the text before it.
#
# Exit code 77 means skipped, with the reason on standard output: QEMU, the
# kernel package or busybox-static cannot be had.  With LPTPAD_VM_REQUIRED=1 (CI) that
# is a failure instead.  LPTPAD_VM_ACCEL=tcg|kvm overrides the probe.
set -uo pipefail

# One boot of the suite takes about 15 s under TCG on an idle machine; a
# two-core machine running all boots at once is allowed well over that.
readonly kBootSeconds=150
readonly kProbeSeconds=20

qemu=$1 cache=$2 work=$3 program=$4 input=$5 helper=$6 source=$7 boot=$8 script=$9
append=${10} modules=${11} tools=${12} program_version=${13}
shift 13
[[ ${1-} == "--" ]] && shift
qemu_args=("$@")

# shellcheck source=cases.sh
. "$source/cases.sh"

[[ -n $qemu && -x $qemu ]] || skip "qemu-system-x86_64 is not installed (Debian package qemu-system-x86)"
setcap=$(PATH=$PATH:/usr/sbin:/sbin command -v setcap) ||
    skip "setcap is not installed (Debian package libcap2-bin)"
for tool in cpio depmod modprobe dpkg-deb apt-get apt-cache flock gzip ldd file; do
    command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin:/sbin command -v "$tool" >/dev/null ||
        skip "$tool is not installed"
done
export PATH=$PATH:/usr/sbin:/sbin
[[ -x $program ]] || fail "$program was not built"
[[ -x $input ]] || fail "$input was not built"
[[ -x $helper ]] || fail "$helper was not built"
tool_files=()
for tool in $tools; do
    file=${tool%%=*}
    [[ $file == */* ]] || file=$(command -v "$file") ||
        skip "${tool%%=*} is not installed (Debian package ${tool#*=})"
    [[ -x $file ]] || skip "$file is not there (Debian package ${tool#*=})"
    tool_files+=("$file")
done

# The kernel: whatever Debian's metapackage depends on today, downloaded
# once into the cache and unpacked there, never installed.  Modules that
# come compressed are unpacked when they are copied into the guest.
mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9
package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }')
[[ -n $package ]] ||
    skip "apt does not know linux-image-amd64 (run apt-get update), so there is no kernel to boot"
version=${package#linux-image-}
kroot=$cache/$version
if [[ ! -f $kroot/ready ]]; then
    rm -rf "$kroot" "$cache"/download
    mkdir -p "$cache/download"
    (cd "$cache/download" && apt-get download "$package") >"$cache/download.log" 2>&1 ||
        skip "apt-get download $package failed: $(tail -n 1 "$cache/download.log")"
    dpkg-deb -x "$cache"/download/"${package}"_*.deb "$kroot" || fail "dpkg-deb -x failed"
    rm -rf "$cache/download"
    depmod -b "$kroot" "$version" || fail "depmod failed for $version"
    touch "$kroot/ready"
fi
kernel=$kroot/boot/vmlinuz-$version
[[ -f $kernel ]] || fail "$package has no $kernel"

# The guest's shell and tools: Debian's static busybox, taken as the kernel
# is, never installed, since installing it would replace the machine's own
# busybox.
bb_version=$(apt-cache policy busybox-static 2>/dev/null | awk '$1 == "Candidate:" { print $2; exit }')
[[ -n $bb_version && $bb_version != "(none)" ]] ||
    skip "apt does not know busybox-static (run apt-get update), so the guest has no shell"
bbroot=$cache/busybox-static_${bb_version//:/_}
if [[ ! -f $bbroot/ready ]]; then
    rm -rf "$bbroot" "$cache"/download
    mkdir -p "$cache/download"
    (cd "$cache/download" && apt-get download busybox-static) >"$cache/download.log" 2>&1 ||
        skip "apt-get download busybox-static failed: $(tail -n 1 "$cache/download.log")"
    dpkg-deb -x "$cache"/download/busybox-static_*.deb "$bbroot" || fail "dpkg-deb -x failed"
    rm -rf "$cache/download"
    touch "$bbroot/ready"
fi
busybox=$bbroot/bin/busybox
file -L "$busybox" | grep 'statically linked' >/dev/null ||
    fail "$busybox from busybox-static $bb_version is not statically linked"

# Copies a dynamically linked file into the image with every library that
# ldd names, at the same paths, so that the file run is the one built.
copy_with_libraries() {
    local file=$1 target=$2
    mkdir -p "$(dirname "$image$target")"
    cp "$file" "$image$target"
    ldd "$file" | grep -o '/[^ ]*' | while read -r lib; do
        mkdir -p "$image$(dirname "$lib")"
        cp -L "$lib" "$image$lib"
    done
}

# Puts a module file into the image, unpacking it when it is compressed.
copy_module() {
    local path=$1 name
    name=$(basename "$path")
    case $name in
    *.ko) cp "$path" "$image/vm/modules/$name" ;;
    *.ko.xz) xz -dc "$path" >"$image/vm/modules/${name%.xz}" ;;
    *.ko.zst) zstd -qdc "$path" >"$image/vm/modules/${name%.zst}" ;;
    *.ko.gz) gzip -dc "$path" >"$image/vm/modules/${name%.gz}" ;;
    *) fail "module file $path of an unknown kind" ;;
    esac
}

# The initramfs: busybox, the guest's init and script, the programs, the
# helper, setcap, and the modules the boot names with a list of what each
# needs before it, in load order.
rm -rf "$work"
image=$work/image
mkdir -p "$image"/{bin,sbin,usr/bin,usr/sbin,proc,sys,dev,tmp,mnt,etc,vm/modules}
cp "$busybox" "$image/bin/busybox"
cp "$helper" "$image/bin/vm_helper"
copy_with_libraries "$program" /usr/bin/lptpad
copy_with_libraries "$input" /usr/bin/lptpad-input
copy_with_libraries "$setcap" /usr/sbin/setcap
for file in "${tool_files[@]}"; do
    copy_with_libraries "$file" "/usr/bin/$(basename "$file")"
done
cp "$source/guest/init.sh" "$image/init"
cp "$source/guest/common.sh" "$image/vm/common.sh"
cp "$script" "$image/vm/boot.sh"
chmod 755 "$image/init"
printf 'root:x:0:0:root:/:/bin/sh\nuser:x:1000:1000:user:/tmp:/bin/sh\n' >"$image/etc/passwd"
printf 'root:x:0:\nuser:x:1000:\n' >"$image/etc/group"
echo "$boot" >"$image/vm/name"
for module in $modules; do
    deps=$(modprobe -d "$kroot" -S "$version" --show-depends "$module" | awk '$1 == "insmod" { print $2 }')
    [[ -n $deps ]] || fail "module $module is not in $package"
    : >"$image/vm/modules/$module.deps"
    for path in $deps; do
        copy_module "$path"
        name=$(basename "$path")
        echo "${name%%.ko*}" >>"$image/vm/modules/$module.deps"
    done
done
(cd "$image" && find . | LC_ALL=C sort | cpio -o -H newc --quiet | gzip -1) >"$work/initrd.gz" ||
    fail "cannot build the initramfs"

# KVM only where a short boot under it comes back: it has been seen to
# hang.  The answer is kept with the kernel, for this QEMU.
accel=${LPTPAD_VM_ACCEL-}
if [[ -z $accel ]]; then
    probe_key="$version $("$qemu" --version | head -n 1)"
    probe_file=$cache/accel
    if [[ -f $probe_file && $(head -n 1 "$probe_file") == "$probe_key" ]]; then
        accel=$(sed -n 2p "$probe_file")
    else
        accel=tcg
        if [[ -r /dev/kvm && -w /dev/kvm ]]; then
            probe=$work/probe
            mkdir -p "$probe/bin"
            cp "$busybox" "$probe/bin/busybox"
            printf '#!/bin/busybox sh\n/bin/busybox echo @@@ probe\n/bin/busybox poweroff -f\n' >"$probe/init"
            chmod 755 "$probe/init"
            (cd "$probe" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/probe.gz"
            timeout --kill-after=5 "$kProbeSeconds" "$qemu" -accel kvm -m 256 -nodefaults \
                -nographic -no-reboot -monitor none -serial "file:$work/probe.log" \
                -kernel "$kernel" -initrd "$work/probe.gz" \
                -append "console=ttyS0 loglevel=1 panic=-1" </dev/null >/dev/null 2>&1
            grep -q '@@@ probe' "$work/probe.log" 2>/dev/null && accel=kvm
        fi
        printf '%s\n%s\n' "$probe_key" "$accel" >"$probe_file"
    fi
fi
flock -u 9

console=$work/console.log
echo "boot $boot: kernel $version ($package), accel $accel"
start=$SECONDS
timeout --kill-after=5 "$kBootSeconds" "$qemu" -accel "$accel" -m 256 -nodefaults -nographic \
    -no-reboot -monitor none -serial "file:$console" -kernel "$kernel" -initrd "$work/initrd.gz" \
    -append "console=ttyS0 loglevel=1 panic=-1 $append" "${qemu_args[@]}" \
    </dev/null >"$work/qemu.log" 2>&1
status=$?
echo "boot $boot: QEMU ended with $status after $((SECONDS - start)) s"

finish_boot "$status" "$kBootSeconds"
