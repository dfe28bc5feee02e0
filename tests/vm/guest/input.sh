# The boot for lptpad-input: uinput, evdev and joydev loaded, so that its
# device appears in /dev/input as eventN and jsN (devtmpfs makes every
# node, /dev/uinput included, as the kernel registers it).  First it runs
# on the simulated PC, whose joystick moves by time, and is read as a game
# would read it; then on QEMU's own port at 0x378, directly and through
# ppdev, where detection refuses it.

name="Digital joystick on parallel port 1"

# The moves are far enough apart that a guest under TCG, however slow,
# samples each of them at least once.  From 2200 ms on the stick holds UP
# with DOWN, which the driver reads as centred: only the button changes.
cat >/tmp/input.scn <<'SCENARIO'
lpt 1 0x378
lpt 2 0x278
port 0x378 bidirectional data=0x5a ctrl=0x04
port 0x278 standard data=0xa5 ctrl=0x0c
joystick 0x378
printer 0x278
at 0ms none
at 1000ms up
at 1400ms up right fire_1
at 1800ms down left fire_2 fire_3
at 2200ms up down fire_4
at 2600ms none
SCENARIO

begin input_modules
load uinput
load evdev
load joydev
[ -c /dev/uinput ] && echo "/dev/uinput: a character device, $(stat -c '%t:%T' /dev/uinput)"
vm_helper inputs "$name"
end

# The program stays in the background until the reader has seen every
# report of the scenario; the helper around it counts what it created.
vm_helper uevents env LPTPAD_SIM=/tmp/input.scn LPTPAD_SIM_TRACE=/tmp/input.trace \
    lptpad-input 1 </dev/null >/tmp/input.out 2>&1 &
runner=$!

begin input_device
vm_helper joystick "$name" 5
end

begin input_stop
kill -TERM $runner
wait $runner
echo "after SIGTERM: exit $?"
print_file /tmp/input.out
vm_helper inputs "$name"
grep '^final ' /tmp/input.trace
end

begin input_refused_direct
vm_helper setregs 0x378 0x5a 0x04
vm_helper regs 0x378
show vm_helper uevents lptpad-input 1
vm_helper inputs "$name"
vm_helper regs 0x378
end

begin input_refused_ppdev
load parport_pc io=0x378 irq=none
load ppdev
echo "parport0 $(tr '\t' ' ' </proc/sys/dev/parport/parport0/base-addr)"
vm_helper setregs 0x378 0x5a 0x04
vm_helper regs 0x378
show vm_helper uevents lptpad-input 1
vm_helper inputs "$name"
vm_helper regs 0x378
end

# A copy with capabilities run by an ordinary user on the simulated PC
# gives them up first: it reads no scenario the user may not read, and it
# opens /dev/uinput as the user, who may not.
begin input_privileged_sim
mkdir -p /mnt/caps
mount -t tmpfs -o mode=755 tmpfs /mnt/caps
cp /usr/bin/lptpad-input /mnt/caps/lptpad-input
setcap cap_sys_rawio,cap_dac_override+ep /mnt/caps/lptpad-input
cp /tmp/input.scn /tmp/secret.scn
chmod 600 /tmp/secret.scn
show vm_helper asuser 1000 1000 /usr/bin/env LPTPAD_SIM=/tmp/secret.scn /mnt/caps/lptpad-input 1
show vm_helper asuser 1000 1000 /usr/bin/env LPTPAD_SIM=demo /mnt/caps/lptpad-input 1
vm_helper inputs "$name"
end
