#!/bin/sh
# The maintainer scripts of the one .deb in DIR, run by dpkg inside a mount
# and process namespace of their own, where the running system's /run is a
# fresh tmpfs that says systemd runs, its /etc an overlay whose changes
# land in a folder of the test, and systemctl, deb-systemd-invoke and
# deb-systemd-helper stand-ins on the PATH that only note how they were
# called: the machine's own /etc, /run and systemd are never touched, and
# when the test ends, or is killed, its mounts and processes go with the
# namespace.
# First on a throwaway root, as a chrootless install of another system
# runs them (DPKG_ROOT set):
#  - a non-interactive install takes the question's default, no: neither
#    program has capabilities;
#  - the answer yes, preseeded with debconf-set-selections, is applied at
#    the next configure, a reinstall that unpacks files without them;
#  - purging forgets the answer and the enabled instances' links to the
#    package's template, under either /lib or /usr/lib, while a link of
#    the same name to a unit of the administrator's own stays, and so does
#    a link on the running system, outside the root;
#  - systemd is neither reloaded nor told to stop anything, and nothing of
#    the running system's /etc changed.
# Then as on the running system, the throwaway root's dpkg and debconf
# databases laid over the system's and its /usr an overlay: a preseeded yes
# gives the capabilities, dpkg-reconfigure answering no through debconf's
# editor front end takes them away, each configure reloads systemd, removal
# stops every running instance and reloads systemd, and purging forgets the
# answer and the template's links and reloads systemd, once.
# Needs root; without it, or without the tools, the test is skipped (77).
# Usage: check_maintainer_scripts.sh DIR
set -u
# shellcheck source=../tests/support/script_steps.sh
. "$(dirname "$0")/../tests/support/script_steps.sh"
export PATH="$PATH:/usr/sbin:/sbin"

if [ "${1-}" != --inside ]; then
    [ "$(id -u)" -eq 0 ] || skip "only root can install a package, even into a throwaway root"
    for tool in dpkg debconf-set-selections debconf-show dpkg-reconfigure setcap getcap unshare; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    # The scripts call deb-systemd-helper only where it is installed.
    [ -x /usr/bin/deb-systemd-helper ] ||
        skip "deb-systemd-helper is not installed (Debian package init-system-helpers)"
    set -- "$1"/*.deb
    [ $# -eq 1 ] && [ -f "$1" ] || fail "expected one .deb, found: $*"
    deb=$1
    work=$(mktemp -d "${TMPDIR:-/tmp}/lptpad-scripts.XXXXXX") || fail "cannot make a folder"
    inner=
    remove_after_inner "$work"
    unshare -m true 2>/dev/null || skip "no mount namespace can be made here (a chroot?)"
    unshare --mount --propagation private --pid --fork --kill-child sh "$0" --inside "$deb" "$work" &
    inner=$!
    wait "$inner"
    rc=$?
    inner=
    exit $rc
fi

deb=$2 work=$3
root=$work/root
calls=$work/calls
mkdir -p "$root"/var/lib/dpkg/info "$root"/var/lib/dpkg/updates "$root"/var/cache/debconf \
    "$root"/var/log "$root"/etc "$work"/bin "$work"/etc-upper "$work"/etc-work \
    "$work"/usr-upper "$work"/usr-work || fail "cannot make the throwaway root"
: >"$root"/var/lib/dpkg/status
: >"$root"/var/lib/dpkg/available
# debconf reads its configuration from DPKG_ROOT too.
cp /etc/debconf.conf "$root"/etc/ || fail "no /etc/debconf.conf"

mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system ||
    fail "cannot lay a tmpfs over /run"
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$work/etc-upper,workdir=$work/etc-work" /etc ||
    fail "cannot lay an overlay over /etc"
for tool in systemctl deb-systemd-invoke deb-systemd-helper; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$calls" >"$work/bin/$tool"
    chmod 755 "$work/bin/$tool"
done
export PATH="$work/bin:$PATH"
export DEBIAN_FRONTEND=noninteractive

question=lptpad/real-ports-for-users
# The capabilities of both programs under PREFIX as one line, "-" for none.
caps() {
    for program in lptpad lptpad-input; do
        got=$(getcap "$1/usr/bin/$program" | sed 's/^[^ ]* //')
        printf '%s: %s; ' "$program" "${got:--}"
    done
}
# expect_caps PREFIX WANT STEP
expect_caps() {
    got=$(caps "$1")
    [ "$got" = "$2" ] || fail "$3: capabilities are '$got', not '$2'"
    echo "ok: $3: $got"
}
# expect_answer WANT STEP, with DPKG_ROOT as debconf-show should see it
expect_answer() {
    got=$(debconf-show lptpad 2>&1 | sed -n "s|^[* ] $question: ||p")
    [ "$got" = "$1" ] || fail "$2: debconf holds '$got' for $question, not '$1'"
    echo "ok: $2: the answer is '${got:-none}'"
}
# expect_calls STEP CALL...: what the stand-ins were asked since the last
# step, in order, one line each.
expect_calls() {
    step=$1
    shift
    want=$(printf '%s\n' "$@")
    got=$(cat "$calls" 2>/dev/null)
    : >"$calls"
    [ "$got" = "$want" ] || fail "$step: the systemd tools were called as
${got:-(not at all)}
instead of
${want:-(not at all)}"
    if [ $# -eq 0 ]; then
        echo "ok: $step: the systemd tools were not called"
    else
        echo "ok: $step: the systemd tools were called as: $(printf '%s\n' "$@" | paste -sd ';' | sed 's/;/; /g')"
    fi
}
# dpkg_run STEP ARG...
dpkg_run() {
    step=$1
    shift
    dpkg "$@" >"$work"/dpkg.log 2>&1 || fail "$step: dpkg $* failed: $(cat "$work"/dpkg.log)"
}
none="lptpad: -; lptpad-input: -; "
both="lptpad: cap_dac_override,cap_sys_rawio=ep; lptpad-input: cap_dac_override,cap_sys_rawio=ep; "
template=/lib/systemd/system/lptpad-input@.service
wants=/etc/systemd/system/multi-user.target.wants

# On the throwaway root.
export DPKG_ROOT="$root"
chrootless="--root=$root --force-script-chrootless --force-depends"
# shellcheck disable=SC2086
dpkg_run "a non-interactive install" $chrootless -i "$deb"
expect_answer false "a non-interactive install"
expect_caps "$root" "$none" "a non-interactive install"

echo "lptpad $question boolean true" | debconf-set-selections || fail "debconf-set-selections failed"
# shellcheck disable=SC2086
dpkg_run "the preseeded yes, then a reinstall" $chrootless -i "$deb"
expect_answer true "the preseeded yes, then a reinstall"
expect_caps "$root" "$both" "the preseeded yes, then a reinstall"

# Enabled instances: two of the package's template, as systemctl enable
# makes them on Debian 12 and later, and one of the administrator's own
# unit of the same name.  The running system has one of its own.
mkdir -p "$root$wants" "$root"/etc/systemd/system/graphical.target.wants "$wants"
ln -s $template "$root$wants/lptpad-input@1.service"
ln -s /usr$template "$root"/etc/systemd/system/graphical.target.wants/lptpad-input@2.service
ln -s /etc/systemd/system/lptpad-input@.service "$root$wants/lptpad-input@3.service"
ln -s $template "$wants/lptpad-input@9.service"
# shellcheck disable=SC2086
dpkg_run "purge" $chrootless --purge lptpad
for gone in "$root$wants/lptpad-input@1.service" \
    "$root"/etc/systemd/system/graphical.target.wants/lptpad-input@2.service; do
    [ -L "$gone" ] && fail "purge left ${gone#"$root"}, a link to the package's template"
done
[ -L "$root$wants/lptpad-input@3.service" ] ||
    fail "purge removed $wants/lptpad-input@3.service, a link to the administrator's own unit"
[ -L "$wants/lptpad-input@9.service" ] || fail "purge of $root removed the running system's link"
echo "ok: purge: the template's links gone, the administrator's and the running system's kept"
expect_answer "" "purge"
expect_calls "install, reinstall and purge of another root" \
    "deb-systemd-helper purge lptpad-input@2.service" \
    "deb-systemd-helper purge lptpad-input@1.service" \
    "deb-systemd-helper purge lptpad-input@.service"
changed=$(cd "$work/etc-upper" && find . ! -type d)
[ "$changed" = "./systemd/system/multi-user.target.wants/lptpad-input@9.service" ] ||
    fail "the scripts changed the running system's /etc: $changed"
echo "ok: nothing of the running system's /etc changed"
rm "$wants/lptpad-input@9.service"

# As on the running system: its /usr (and /lib, where it is no link into
# /usr) overlays, the throwaway root's databases over its own.
unset DPKG_ROOT
lowers=/usr
[ -L /lib ] || lowers="$lowers /lib"
for dir in $lowers; do
    mkdir -p "$work/upper$dir" "$work/work$dir"
    mount -t overlay overlay -o "lowerdir=$dir,upperdir=$work/upper$dir,workdir=$work/work$dir" \
        "$dir" || fail "cannot lay an overlay over $dir"
done
mount --bind "$root"/var/lib/dpkg /var/lib/dpkg && mount --bind "$root"/var/cache/debconf \
    /var/cache/debconf || fail "cannot lay the throwaway root's databases over the system's"
running="--force-depends --log=$root/var/log/dpkg.log"

echo "lptpad $question boolean true" | debconf-set-selections || fail "debconf-set-selections failed"
# shellcheck disable=SC2086
dpkg_run "a preseeded yes on the running system" $running -i "$deb"
expect_answer true "a preseeded yes on the running system"
expect_caps "" "$both" "a preseeded yes on the running system"
expect_calls "a preseeded yes on the running system" "systemctl --system daemon-reload"

editor=$work/answer-no
printf '#!/bin/sh\nsed -i "s|^%s=.*|%s=\\"no\\"|" "$1"\n' "$question" "$question" >"$editor"
chmod 755 "$editor"
DEBIAN_FRONTEND=editor EDITOR="$editor" dpkg-reconfigure lptpad >"$work"/reconfigure.log 2>&1 ||
    fail "dpkg-reconfigure lptpad failed: $(cat "$work"/reconfigure.log)"
expect_answer false "dpkg-reconfigure answered no"
expect_caps "" "$none" "dpkg-reconfigure answered no"
expect_calls "dpkg-reconfigure answered no" "systemctl --system daemon-reload"

ln -s $template "$wants/lptpad-input@4.service"
ln -s /etc/systemd/system/lptpad-input@.service "$wants/lptpad-input@5.service"
# shellcheck disable=SC2086
dpkg_run "removal" $running --remove lptpad
[ -L "$wants/lptpad-input@4.service" ] || fail "removal took the link of an enabled instance"
expect_calls "removal" "deb-systemd-invoke stop lptpad-input@*.service" \
    "systemctl --system daemon-reload"
# shellcheck disable=SC2086
dpkg_run "purge on the running system" $running --purge lptpad
[ -L "$wants/lptpad-input@4.service" ] && fail "purge left $wants/lptpad-input@4.service"
[ -L "$wants/lptpad-input@5.service" ] || fail "purge removed the administrator's own unit's link"
echo "ok: purge on the running system: the template's link gone, the administrator's kept"
expect_answer "" "purge on the running system"
expect_calls "purge on the running system" "deb-systemd-helper purge lptpad-input@4.service" \
    "deb-systemd-helper purge lptpad-input@.service" "systemctl --system daemon-reload"
