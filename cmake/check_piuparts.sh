#!/usr/bin/env bash
# piuparts on the one .deb in DEB_DIR: in a Debian 12 chroot it installs
# the package with its dependencies from apt's mirror, removes and purges
# it, and fails on whatever the package left behind, changed or broke.
# The chroot's base, made with debootstrap from the mirror of apt's sources
# by piuparts itself the first time, is kept in CACHE as a tarball that
# later runs start from.  piuparts mounts /proc and more inside its chroot:
# it runs in a mount and process namespace of its own, so that when it
# ends, or is killed, its mounts and processes go with the namespace; its
# chroot is under WORK, which a signal removes too.
#
#   check_piuparts.sh DEB_DIR CACHE WORK SOURCE
#
# SOURCE is the tree, for the mirror's lookup.  Exit code 77 means
# skipped, with the reason: not root, no piuparts, no debootstrap, or no
# Debian 12 mirror among apt's sources.
set -uo pipefail
readonly kSuite=bookworm
deb_dir=$1 cache=$2 work=$3 source=$4
# shellcheck source=../tests/support/script_steps.sh
. "$source/tests/support/script_steps.sh"

export PATH=$PATH:/usr/sbin:/sbin
[[ $EUID -eq 0 ]] || skip "piuparts needs root, as tools/test and CI run it"
command -v piuparts >/dev/null || skip "piuparts is not installed (Debian package piuparts)"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (Debian package debootstrap)"
command -v unshare >/dev/null || skip "unshare is not installed (Debian package util-linux)"
unshare -m true 2>/dev/null || skip "no mount namespace can be made here (a chroot?)"
# shellcheck source=../tests/support/apt_mirror.sh
. "$source/tests/support/apt_mirror.sh"
url=$(debian_mirror "$kSuite")
[[ -n $url ]] || skip "apt has no source for Debian 12 ($kSuite main), so there is no mirror to debootstrap from"
debs=("$deb_dir"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb in $deb_dir, found: ${debs[*]}"

rm -rf "$work"
mkdir -p "$work/tmp" "$cache" || fail "cannot make $work"
inner=
remove_after_inner "$work/tmp"

# One base per suite and mirror, made once and shared by the runs of this
# build one after the other.
exec 9>"$cache/piuparts.lock"
flock 9
key=$(printf '%s %s\n' "$kSuite" "$url" | md5sum | cut -c1-12)
base=$cache/piuparts-$kSuite-$key.tar.gz
args=(--tmpdir "$work/tmp" --distribution "$kSuite" --mirror "$url" --no-upgrade-test)
if [[ -f $base ]]; then
    args+=(--basetgz "$base")
    echo "piuparts: Debian $kSuite from the base kept in $base"
else
    args+=(--save "$work/tmp/base.tar.gz")
    echo "piuparts: Debian $kSuite made with debootstrap from $url, then kept in $base"
fi
log=$work/piuparts.log
start=$SECONDS
unshare --mount --propagation private --pid --fork --kill-child \
    piuparts "${args[@]}" "${debs[0]}" </dev/null >"$log" 2>&1 &
inner=$!
wait "$inner"
status=$?
inner=
echo "piuparts: ended with $status after $((SECONDS - start)) s (its log: $log)"
# Each test piuparts ran and its verdict, with the lines that say what a
# failure found.
awk '/INFO: (Installation of|PASS:)|(ERROR|FAIL):/ { sub(/^[0-9hms.]* /, ""); print; more = /(ERROR|FAIL):/; next }
     more && /^  / { print; next } { more = 0 }' "$log" | head -n 40
[[ $status -eq 0 ]] || fail "piuparts found fault with ${debs[0]##*/}: the end of its log above, the whole in $log"
if [[ ! -f $base ]]; then
    rm -f "$cache"/piuparts-*.tar.gz
    mv "$work/tmp/base.tar.gz" "$base" || fail "cannot keep the base in $base"
fi
