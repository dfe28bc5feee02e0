#!/bin/sh
# The maintainer scripts of the one .deb in DIR, run by dpkg on a throwaway
# root as a chrootless install of another system runs them (DPKG_ROOT set):
#  - a non-interactive install takes the question's default, no: neither
#    program has capabilities;
#  - the answer yes, preseeded with debconf-set-selections, is applied at
#    the next configure, a reinstall that unpacks files without them;
#  - dpkg-reconfigure, answering no through debconf's editor front end,
#    takes them away (it knows no DPKG_ROOT, so it runs in a mount
#    namespace that lays the throwaway root's /usr, dpkg database and
#    debconf database over the system's; where none can be made, as in a
#    chroot, that step is left out and the test ends skipped after the
#    others);
#  - purging forgets the answer and the enabled instances' links to the
#    package's template, under either /lib or /usr/lib, while a link of
#    the same name to a unit of the administrator's own stays, and so does
#    a link on the running system, outside the root.
# Needs root; without it, or without the tools, the test is skipped (77).
# Usage: check_maintainer_scripts.sh DIR
set -u
skip() {
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    exit 1
}
[ "$(id -u)" -eq 0 ] || skip "only root can install a package, even into a throwaway root"
export PATH="$PATH:/usr/sbin:/sbin"
for tool in dpkg debconf-set-selections debconf-show dpkg-reconfigure setcap getcap unshare; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
set -- "$1"/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one .deb, found: $*"
deb=$1

root=$(mktemp -d "${TMPDIR:-/tmp}/lptpad-root.XXXXXX") || fail "cannot make a throwaway root"
wants=/etc/systemd/system/multi-user.target.wants
host_link=$wants/lptpad-input@lptpad-test-$$.service
made_wants=
cleanup() {
    rm -f "$host_link"
    [ -n "$made_wants" ] && rmdir "$wants" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root"/var/lib/dpkg/info "$root"/var/lib/dpkg/updates "$root"/var/cache/debconf \
    "$root"/etc "$root"/work-usr "$root$wants" "$root"/etc/systemd/system/graphical.target.wants
: >"$root"/var/lib/dpkg/status
: >"$root"/var/lib/dpkg/available
# debconf reads its configuration from DPKG_ROOT too.
cp /etc/debconf.conf "$root"/etc/ || fail "no /etc/debconf.conf"

export DEBIAN_FRONTEND=noninteractive
install() {
    dpkg --root="$root" --force-script-chrootless --force-depends -i "$deb" \
        >"$root"/dpkg.log 2>&1 || fail "dpkg -i failed: $(cat "$root"/dpkg.log)"
}
question=lptpad/real-ports-for-users
# The capabilities of both programs as one line, "-" for none.
caps() {
    for program in lptpad lptpad-input; do
        got=$(getcap "$root/usr/bin/$program" | sed 's/^[^ ]* //')
        printf '%s: %s; ' "$program" "${got:--}"
    done
}
expect_caps() {
    got=$(caps)
    [ "$got" = "$1" ] || fail "$2: capabilities are '$got', not '$1'"
    echo "ok: $2: $got"
}
expect_answer() {
    got=$(DPKG_ROOT="$root" debconf-show lptpad 2>&1 | sed -n "s|^[* ] $question: ||p")
    [ "$got" = "$1" ] || fail "$2: debconf holds '$got' for $question, not '$1'"
    echo "ok: $2: the answer is '${got:-none}'"
}
none="lptpad: -; lptpad-input: -; "
both="lptpad: cap_dac_override,cap_sys_rawio=ep; lptpad-input: cap_dac_override,cap_sys_rawio=ep; "

install
expect_answer false "a non-interactive install"
expect_caps "$none" "a non-interactive install"

echo "lptpad $question boolean true" | DPKG_ROOT="$root" debconf-set-selections ||
    fail "debconf-set-selections failed"
install
expect_answer true "the preseeded yes, then a reinstall"
expect_caps "$both" "the preseeded yes, then a reinstall"

editor=$root/answer-no
printf '#!/bin/sh\nsed -i "s|^%s=.*|%s=\\"no\\"|" "$1"\n' "$question" "$question" >"$editor"
chmod 755 "$editor"
# A chroot's root is no mount point, so unshare cannot make its mounts
# private there: that step is then left out, the rest still checked.
not_checked=
if unshare -m true 2>/dev/null; then
    unshare -m sh -c '
    mount -t overlay overlay -o "lowerdir=/usr,upperdir=$1/usr,workdir=$1/work-usr" /usr &&
        mount --bind "$1/var/lib/dpkg" /var/lib/dpkg &&
        mount --bind "$1/var/cache/debconf" /var/cache/debconf || exit 77
    DEBIAN_FRONTEND=editor EDITOR="$2" dpkg-reconfigure lptpad
' sh "$root" "$editor" >"$root"/reconfigure.log 2>&1
    rc=$?
else
    rc=77
fi
if [ $rc -eq 77 ]; then
    not_checked="dpkg-reconfigure, for want of a mount namespace with an overlay on /usr here"
else
    [ $rc -eq 0 ] || fail "dpkg-reconfigure lptpad failed ($rc): $(cat "$root"/reconfigure.log)"
    expect_answer false "dpkg-reconfigure answered no"
    expect_caps "$none" "dpkg-reconfigure answered no"
fi

# Enabled instances: two of the package's template, as systemctl enable
# makes them on Debian 12 and later, and one of the administrator's own
# unit of the same name.  The running system has one of its own.
ln -s /lib/systemd/system/lptpad-input@.service "$root$wants/lptpad-input@1.service"
ln -s /usr/lib/systemd/system/lptpad-input@.service \
    "$root"/etc/systemd/system/graphical.target.wants/lptpad-input@2.service
ln -s /etc/systemd/system/lptpad-input@.service "$root$wants/lptpad-input@3.service"
[ -d "$wants" ] || { mkdir -p "$wants" && made_wants=1; }
ln -s /lib/systemd/system/lptpad-input@.service "$host_link" || fail "cannot make $host_link"
dpkg --root="$root" --force-script-chrootless --force-depends --purge lptpad \
    >"$root"/dpkg.log 2>&1 || fail "dpkg --purge failed: $(cat "$root"/dpkg.log)"
for gone in "$root$wants/lptpad-input@1.service" \
    "$root"/etc/systemd/system/graphical.target.wants/lptpad-input@2.service; do
    [ -L "$gone" ] && fail "purge left ${gone#"$root"}, a link to the package's template"
done
[ -L "$root$wants/lptpad-input@3.service" ] ||
    fail "purge removed $wants/lptpad-input@3.service, a link to the administrator's own unit"
[ -L "$host_link" ] || fail "purge of $root removed $host_link on the running system"
echo "ok: purge: the template's links gone, the administrator's and the running system's kept"
expect_answer "" "purge"
[ -z "$not_checked" ] || skip "not checked: $not_checked; every other step passed"
