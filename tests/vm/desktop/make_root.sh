#!/usr/bin/env bash
# Makes the desktop boot's Debian 12 system once into ROOT: debootstrap
# from the mirror that apt is set up with, a user who is logged in on tty1
# at boot, a unit that runs the boot's script from the second disk, and an
# ext4 image of it all, with the kernel and its initrd beside it.
#
#   make_root.sh ROOT
#
# Exit code 77 means skipped, with the reason on standard output: no
# debootstrap, not root, or no Debian 12 mirror among apt's sources.
set -uo pipefail
readonly kSkip=77
readonly kSuite=bookworm
readonly kUser=player
root=$1

skip() {
    echo "$*"
    exit $kSkip
}
fail() {
    echo "FAIL: $*"
    exit 1
}

export PATH=$PATH:/usr/sbin:/sbin
[[ $EUID -eq 0 ]] || skip "debootstrap needs root, as tools/test and CI run it"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (Debian package debootstrap)"
command -v mkfs.ext4 >/dev/null || skip "mkfs.ext4 is not installed (Debian package e2fsprogs)"

# shellcheck source=../../support/apt_mirror.sh
. "$(dirname "$0")/../../support/apt_mirror.sh"
url=$(debian_mirror $kSuite)
[[ -n $url ]] || skip "apt has no source for Debian 12 ($kSuite main), so there is no mirror to debootstrap from"

packages=systemd,systemd-sysv,udev,dbus,libpam-systemd,linux-image-amd64,initramfs-tools,kmod
packages+=,evtest,joystick,libsdl2-2.0-0,python3-evdev
# What the package depends on beyond minbase, for dpkg -i.
packages+=,libcap2-bin
rm -rf "$root"
tree=$root/tree
mkdir -p "$tree"
echo "debootstrap $kSuite from $url"
debootstrap --variant=minbase --include=$packages $kSuite "$tree" "$url" >"$root/debootstrap.log" 2>&1 ||
    fail "debootstrap failed, the end of $root/debootstrap.log: $(tail -n 3 "$root/debootstrap.log")"

# Fixed: the image is the same each time, and systemd's first boot asks
# nothing.
echo 6c707470616420766d206465736b746f >"$tree/etc/machine-id"
echo desktop >"$tree/etc/hostname"
printf '/dev/vda / ext4 rw 0 1\n/dev/vdb /vm ext4 rw 0 0\n' >"$tree/etc/fstab"
mkdir -p "$tree/vm"
chroot "$tree" useradd --create-home --uid 1000 --shell /bin/bash $kUser || fail "useradd failed"

# Logged in on tty1 as a person at the keyboard would be: logind makes
# that session the active one of seat0, and uaccess gives it the devices.
mkdir -p "$tree/etc/systemd/system/getty@tty1.service.d"
cat >"$tree/etc/systemd/system/getty@tty1.service.d/autologin.conf" <<UNIT
[Service]
ExecStart=
ExecStart=-/sbin/agetty --autologin $kUser --noclear %I \$TERM
UNIT
ln -sf /lib/systemd/system/getty@.service "$tree/etc/systemd/system/getty.target.wants/getty@tty1.service"
# The serial line is the boot's report, not a login.
ln -sf /dev/null "$tree/etc/systemd/system/serial-getty@ttyS0.service"
cat >"$tree/etc/systemd/system/lptpad-vm.service" <<'UNIT'
[Unit]
Description=The boot's script, from the second disk
RequiresMountsFor=/vm
After=multi-user.target

[Service]
Type=oneshot
ExecStart=/bin/sh /vm/run.sh
StandardOutput=tty
StandardError=tty
TTYPath=/dev/ttyS0

[Install]
WantedBy=multi-user.target
UNIT
ln -sf /etc/systemd/system/lptpad-vm.service "$tree/etc/systemd/system/multi-user.target.wants/lptpad-vm.service"

version=$(ls "$tree/lib/modules")
[[ -f $tree/boot/vmlinuz-$version && -f $tree/boot/initrd.img-$version ]] ||
    fail "the root has no kernel and initrd for $version"
cp "$tree/boot/vmlinuz-$version" "$root/vmlinuz"
cp "$tree/boot/initrd.img-$version" "$root/initrd.img"
# Room for the package and the journal on top of what is there.
size=$(($(du -sm "$tree" | cut -f1) + 512))
mkfs.ext4 -q -F -L root -d "$tree" "$root/root.img" "${size}M" || fail "mkfs.ext4 -d failed"
rm -rf "$tree"
echo "$version" >"$root/ready"
