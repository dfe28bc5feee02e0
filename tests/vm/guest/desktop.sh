# The desktop boot's script, run by systemd once the system is up
# (lptpad-vm.service, as root, its output on the serial console): the
# package installed as an administrator installs it, then lptpad-input as
# the unit and by hand, read by the logged-in user's programs.
. /vm/common.sh
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
echo "@@@ boot desktop on $(uname -r)"
user=player
name1="Digital joystick on parallel port 1"
name2="Digital joystick on parallel port 2"

# wait_until COMMAND...: until it succeeds, at most 90 s by the clock, as
# a guest under TCG takes a while for each command.
wait_until() {
    wait_end=$(($(date +%s) + 90))
    until "$@" >/dev/null 2>&1; do
        if [ "$(date +%s)" -gt $wait_end ]; then
            echo "never: $*"
            return 1
        fi
        sleep 0.1
    done
}

# wait_for TEXT FILE: until FILE holds a line with TEXT.
wait_for() {
    wait_until grep -q -- "$1" "$2"
}

active_session() {
    loginctl show-seat seat0 -p ActiveSession --value 2>/dev/null | grep -q .
}

# about NODE: what udev made of an input node, and whether the logged-in
# user, in no group of the device's, may open it.
about() {
    about_props=$(udevadm info -q property -n "$1")
    echo "$about_props" | grep -E '^(ID_INPUT_JOYSTICK|LPTPAD_PORT)='
    case $(echo "$about_props" | sed -n 's/^CURRENT_TAGS=//p') in
    *:uaccess:*) echo "tag uaccess" ;;
    *) echo "no tag uaccess" ;;
    esac
    if runuser -u $user -- test -r "$1" -a -w "$1"; then
        echo "$user may open it"
    else
        echo "$user may not open it"
    fi
}

# links PORT: the port's by-path links and where each leads.
links() {
    for link in /dev/input/by-path/lptpad-port$1-*; do
        [ -e "$link" ] || { echo "no links for port $1"; return; }
        target=$(readlink -f "$link")
        echo "$link -> ${target%%[0-9]*}N"
    done
}

# as_user COMMAND...: run by the logged-in user, as a game of theirs is.
as_user() {
    runuser -u $user -- "$@"
}

begin desktop_session
wait_until active_session
session=$(loginctl show-seat seat0 -p ActiveSession --value)
loginctl show-session "$session" -p Name -p Seat -p TTY -p Active -p Type
id -nG $user
end

begin desktop_install
DEBIAN_FRONTEND=noninteractive dpkg -i /vm/lptpad.deb </dev/null >/tmp/dpkg.out 2>&1
echo "dpkg -i: exit $?"
dpkg-query -W -f='${Status}\n' lptpad
# udev's trigger rebuilt the database with the package's entry in it.
systemd-hwdb query 'id-input:modalias:input:b0015v4C50p0001e0100-e0,1,3,k120,ra0,1,mlsfw'
systemctl show -p LoadState -p UnitFileState lptpad-input@1.service
end

# The interfaces' ports as Debian has them: parport_pc found them and ppdev
# gives each a node.  QEMU's ports never read as an idle joystick, so an
# instance that got past its claim is refused by detection.
modprobe parport_pc
modprobe ppdev
modprobe uinput
wait_until test -c /dev/parport1

begin desktop_one_port_each
for p in 0 1; do
    echo "parport$p $(tr '\t' ' ' </proc/sys/dev/parport/parport$p/base-addr)"
done
lptpad-input 1 </dev/null >/tmp/one.out 2>&1 &
one=$!
lptpad-input 2 </dev/null >/tmp/two.out 2>&1 &
two=$!
wait $one
echo "port 1: exit $?, $(head -n 1 /tmp/one.out)"
wait $two
echo "port 2: exit $?, $(head -n 1 /tmp/two.out)"
# Another program holds port 1 (the kernel's numbers need not follow the
# BIOS table's): port 2 is still free.
node1=$(grep -l '^888' /proc/sys/dev/parport/parport*/base-addr | cut -d/ -f6)
: >/tmp/claim.out
/vm/vm_helper claim "/dev/$node1" >>/tmp/claim.out 2>&1 &
claimer=$!
wait_for claimed /tmp/claim.out
lptpad-input 1 </dev/null >/tmp/one.out 2>&1
echo "port 1 held: exit $?, $(head -n 1 /tmp/one.out)"
lptpad-input 2 </dev/null >/tmp/two.out 2>&1
echo "port 2: exit $?, $(head -n 1 /tmp/two.out)"
kill $claimer
wait $claimer 2>/dev/null
end

# The instances as systemd runs them, each on a simulated PC of its own
# whose stick moves by time; the user's SDL program, with the package's
# mappings, is there first and finds them through udev.
cat >/tmp/play.scn <<'SCENARIO'
lpt 1 0x378
lpt 2 0x278
port 0x378 bidirectional
port 0x278 bidirectional
joystick 0x378
joystick 0x278
at 0ms none
at 4000ms up
at 4500ms up right fire_1
at 5000ms left fire_2
SCENARIO
mkdir -p /run/systemd/system/lptpad-input@.service.d
printf '[Service]\nEnvironment=LPTPAD_SIM=/tmp/play.scn\n' \
    >/run/systemd/system/lptpad-input@.service.d/scenario.conf
# The unit's PrivateTmp hides the host's /tmp: the file goes where it can
# see it.
mkdir -p /run/lptpad-vm
cp /tmp/play.scn /run/lptpad-vm/play.scn
printf '[Service]\nEnvironment=LPTPAD_SIM=/run/lptpad-vm/play.scn\n' \
    >/run/systemd/system/lptpad-input@.service.d/scenario.conf
systemctl daemon-reload

begin desktop_units
as_user env SDL_GAMECONTROLLERCONFIG_FILE=/usr/share/lptpad/gamecontrollerdb.txt \
    /vm/vm_sdl_client 2 >/tmp/sdl.out 2>/tmp/sdl.err &
sdl=$!
wait_for ready /tmp/sdl.out
systemctl start lptpad-input@1
wait_for "added \"$name1\"" /tmp/sdl.out
systemctl start lptpad-input@2
wait_for "added \"$name2\"" /tmp/sdl.out
for p in 1 2; do
    echo "port $p: $(systemctl is-active lptpad-input@$p)"
    links $p
    about /dev/input/by-path/lptpad-port$p-event-joystick
    about /dev/input/by-path/lptpad-port$p-joystick
done
wait_for "\"$name1\" dpleft 1" /tmp/sdl.out
wait_for "\"$name2\" dpleft 1" /tmp/sdl.out
systemctl stop lptpad-input@1 lptpad-input@2
wait $sdl
echo "after the stop: $(systemctl is-active lptpad-input@1) $(systemctl is-active lptpad-input@2)"
links 1
links 2
# One device's lines after the other's, as the two run side by side; the
# lines under an "added" line are that device's.
awk '/^added "/ { device = $0; sub(/^added "/, "", device); sub(/".*/, "", device) }
    /^  / { $0 = "\"" device "\"" $0 } { print }' /tmp/sdl.out >/tmp/sdl.named
grep -F "\"$name1\"" /tmp/sdl.named
grep -F "\"$name2\"" /tmp/sdl.named
grep -v -F -e "\"$name1\"" -e "\"$name2\"" /tmp/sdl.named
echo "--- stderr"
print_file /tmp/sdl.err
end

begin desktop_security
systemd-analyze security lptpad-input@1.service | tail -n 1
systemd-analyze security --threshold=25 lptpad-input@1.service >/dev/null 2>&1
echo "at most 2.5: exit $?"
end

rm -r /run/systemd/system/lptpad-input@.service.d
systemctl daemon-reload

# One button: udev's input_id alone would not call it a joystick.
cat >/run/lptpad-vm/one.scn <<'SCENARIO'
lpt 1 0x378
port 0x378 bidirectional
joystick 0x378 buttons=1
at 0ms none
at 3000ms down fire_1
SCENARIO

begin desktop_one_button
as_user env SDL_GAMECONTROLLERCONFIG_FILE=/usr/share/lptpad/gamecontrollerdb.txt \
    /vm/vm_sdl_client 1 >/tmp/sdl1.out 2>/tmp/sdl1.err &
sdl=$!
wait_for ready /tmp/sdl1.out
LPTPAD_SIM=/run/lptpad-vm/one.scn lptpad-input --buttons 1 1 </dev/null >/tmp/input1.out 2>&1 &
runner=$!
wait_for "added \"$name1\"" /tmp/sdl1.out
links 1
about /dev/input/by-path/lptpad-port1-event-joystick
about /dev/input/by-path/lptpad-port1-joystick
wait_for "\"$name1\" a 1" /tmp/sdl1.out
kill -TERM $runner
wait $runner
echo "lptpad-input: exit $?"
wait $sdl
print_file /tmp/sdl1.out
echo "--- stderr"
print_file /tmp/sdl1.err
print_file /tmp/input1.out
end

# Refusals that no restart mends: no port 3 on this machine, and no
# interface on port 2, which the hardened unit reaches through its claim.
# The journal of port N's unit in this boot; port 2's ran before on a
# scenario, without a refusal.
journal_of() {
    journalctl -b -u "lptpad-input@$1" -o cat
}
limit_hit() {
    journal_of "$1" | grep -q 'Start request repeated too quickly'
}

begin desktop_start_limit
systemctl start lptpad-input@3 lptpad-input@2
for p in 3 2; do
    wait_until limit_hit $p
    # Past the restart delay, to see that no start follows.
    sleep 6
    systemctl show -p NRestarts -p ActiveState lptpad-input@$p
    # Each run refuses with one first line.
    journal_of $p | grep -E '^lptpad-input: (error|sorry)' | uniq -c | sed 's/^ *//'
    journal_of $p | grep 'repeated too quickly'
done
end

# SIGUSR1, whose default would end the program where it stands: the
# reader still sees the stick let go of before the device goes.
cat >/run/lptpad-vm/hold.scn <<'SCENARIO'
lpt 1 0x378
port 0x378 bidirectional
joystick 0x378
at 0ms none
at 2000ms up
SCENARIO

begin desktop_sigusr1
LPTPAD_SIM=/run/lptpad-vm/hold.scn lptpad-input 1 </dev/null >/tmp/hold.out 2>&1 &
runner=$!
wait_until test -e /dev/input/by-path/lptpad-port1-event-joystick
as_user python3 /vm/reader.py /dev/input/by-path/lptpad-port1-event-joystick \
    >/tmp/reader.out 2>&1 &
reader=$!
wait_for "UP held" /tmp/reader.out
kill -USR1 $runner
wait $runner
echo "lptpad-input after SIGUSR1: exit $?"
wait $reader
print_file /tmp/reader.out
print_file /tmp/hold.out
end

# Who reads the stick: the user of the active session, root and group
# input, and nobody else; a second user, logged in on tty2 while tty1 is
# in front, is nobody too until a switch of VT gives the seat to them.
# Neither user is in group input.
useradd --create-home --shell /bin/bash visitor
mkdir -p /run/systemd/system/getty@tty2.service.d
printf '[Service]\nExecStart=\nExecStart=-/sbin/agetty --autologin visitor --noclear %%I $TERM\n' \
    >/run/systemd/system/getty@tty2.service.d/autologin.conf
systemctl daemon-reload
systemctl start getty@tty2

session_of() {
    loginctl list-sessions --no-legend | awk -v user="$1" '$3 == user && $4 == "seat0" { print $1; exit }'
}
has_session() {
    [ -n "$(session_of "$1")" ]
}
is_active() {
    [ "$(loginctl show-session "$(session_of "$1")" -p Active --value)" = yes ]
}
# reads USER NODE: whether USER may open NODE for reading.
reads() {
    if runuser -u "$1" -- sh -c ': <"$0"' "$2" 2>/dev/null; then
        echo "$1 reads it"
    else
        echo "$1 may not read it"
    fi
}
seat_report() {
    for u in $user visitor; do
        echo "$u: $(loginctl show-session "$(session_of "$u")" -p TTY -p Active | tr '\n' ' ')groups $(id -nG "$u")"
    done
    for node in event-joystick joystick; do
        link=/dev/input/by-path/lptpad-port1-$node
        echo "$node: $(ls -lL "$link" | awk '{ print $1, $3, $4 }')"
        for u in $user visitor nobody; do
            reads $u "$link"
        done
    done
}

cat >/run/lptpad-vm/seat.scn <<'SCENARIO'
lpt 1 0x378
port 0x378 bidirectional
joystick 0x378
repeat 1s
at 0ms none
at 500ms up
SCENARIO

begin desktop_seat
wait_until has_session visitor
LPTPAD_SIM=/run/lptpad-vm/seat.scn lptpad-input 1 </dev/null >/tmp/seat.out 2>&1 &
runner=$!
wait_until test -e /dev/input/by-path/lptpad-port1-joystick
seat_report
rm -f /tmp/switched
as_user python3 /vm/held.py /dev/input/by-path/lptpad-port1-joystick /tmp/switched \
    >/tmp/held.out 2>&1 &
held=$!
wait_for opened /tmp/held.out
echo "--- the seat to visitor"
loginctl activate "$(session_of visitor)"
wait_until is_active visitor
wait_until runuser -u visitor -- sh -c ': </dev/input/by-path/lptpad-port1-joystick'
seat_report
touch /tmp/switched
wait $held
echo "--- $user's node opened before the switch"
print_file /tmp/held.out
loginctl activate "$(session_of $user)"
wait_until is_active $user
kill -TERM $runner
wait $runner
echo "lptpad-input: exit $?"
end

echo "@@@ done"
systemctl poweroff --force --force
