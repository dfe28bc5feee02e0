# The boot for the clients that players use on lptpad-input's device,
# each as Debian ships it: evtest on the event device, jstest on joydev's
# jsN, and a program of SDL 2's (vm_sdl_client) that sees the device as a
# game does.  There is no udev in the guest, so SDL is told to find its
# devices itself (SDL_JOYSTICK_DISABLE_UDEV=1), as a game must be on a
# machine without udev; devtmpfs makes every node.

load uinput
load evdev
load joydev

name="Digital joystick on parallel port 1"
mapping4=$(lptpad-input --sdl-mapping --buttons 4)

# wait_for TEXT FILE: until FILE holds a line with TEXT, at most 30 s.
wait_for() {
    wait_tries=0
    until grep -q -- "$1" "$2" 2>/dev/null; do
        wait_tries=$((wait_tries + 1))
        if [ $wait_tries -gt 300 ]; then
            echo "never saw '$1' in $2"
            return 1
        fi
        usleep 100000
    done
}

# check_sdl FILE: each GUID that SDL made, without the name's CRC, and
# each mapping that SDL took, after the device's own GUID, against the
# four-button line that --sdl-mapping printed.
check_sdl() {
    sed -n 's/.*, without the CRC //p' "$1" | while read -r guid; do
        if [ "$guid" = "${mapping4%%,*}" ]; then
            echo "GUID without the CRC: the printed one"
        else
            echo "GUID without the CRC: $guid, not the printed one"
        fi
    done
    sed -n 's/^  mapping [0-9a-f]*,//p' "$1" | while read -r rest; do
        if [ "$rest" = "${mapping4#*,}" ]; then
            echo "mapping after the GUID: the printed line's"
        else
            echo "mapping after the GUID: not the printed line's"
        fi
    done
}

# The moves start late enough for every reader to hold the device first,
# and are far enough apart for a slow guest to sample each; the last holds
# LEFT and FIRE_1 until the stop.
cat >/tmp/play.scn <<'SCENARIO'
lpt 1 0x378
port 0x378 bidirectional
joystick 0x378
at 0ms none
at 2500ms up
at 2900ms up right fire_1
at 3300ms down left fire_2 fire_3
at 3700ms up down fire_4
at 4100ms left fire_1
SCENARIO

# SDL first, so that it finds the device as it is made.
SDL_JOYSTICK_DISABLE_UDEV=1 SDL_GAMECONTROLLERCONFIG=$mapping4 vm_sdl_client 1 \
    >/tmp/sdl.out 2>/tmp/sdl.err &
sdl=$!
wait_for ready /tmp/sdl.out
LPTPAD_SIM=/tmp/play.scn lptpad-input 1 </dev/null >/tmp/input.out 2>&1 &
runner=$!
nodes=$(vm_helper nodes "$name")
evtest "${nodes% *}" >/tmp/evtest.out 2>/tmp/evtest.err &
evtest_pid=$!
jstest --event "${nodes#* }" >/tmp/jstest.out 2>/tmp/jstest.err &
jstest_pid=$!
# SDL's "y" (FIRE_4) lets go only at the last move.
wait_for '" y 0' /tmp/sdl.out
usleep 300000
kill -TERM $runner
wait $runner
runner_exit=$?
wait $evtest_pid
evtest_exit=$?
wait $jstest_pid
jstest_exit=$?
wait $sdl

begin clients_evtest
sed 's/^Event: time [0-9]*\.[0-9]*, /Event: /' /tmp/evtest.out
echo "--- stderr, exit $evtest_exit"
print_file /tmp/evtest.err
end

begin clients_jstest
sed 's/, time -*[0-9]*, /, /' /tmp/jstest.out
echo "--- stderr, exit $jstest_exit"
print_file /tmp/jstest.err
end

begin clients_sdl
echo "printed: $mapping4"
print_file /tmp/sdl.out
check_sdl /tmp/sdl.out
echo "--- stderr"
print_file /tmp/sdl.err
end

begin clients_stop
echo "lptpad-input after SIGTERM: exit $runner_exit"
print_file /tmp/input.out
vm_helper inputs "$name"
end

# Two four-button interfaces, one renamed, made before SDL starts: SDL
# finds both when it starts and takes each with the one line.
cat >/tmp/two.scn <<'SCENARIO'
lpt 1 0x378
lpt 2 0x278
port 0x378 bidirectional
port 0x278 standard
joystick 0x378
joystick 0x278
SCENARIO
other="Player two, left"
# One after the other, so that the kernel numbers them, and SDL finds
# them, in that order.
LPTPAD_SIM=/tmp/two.scn lptpad-input 1 </dev/null >/tmp/one.out 2>&1 &
one=$!
vm_helper nodes "$name" >/dev/null
LPTPAD_SIM=/tmp/two.scn lptpad-input --name "$other" 2 </dev/null >/tmp/two.out 2>&1 &
two=$!
vm_helper nodes "$other" >/dev/null

begin clients_two_ports
vm_helper joystick "$name" 0 | grep -E '^(event device|bus|phys)'
vm_helper joystick "$other" 0 | grep -E '^(event device|bus|phys)'
SDL_JOYSTICK_DISABLE_UDEV=1 SDL_GAMECONTROLLERCONFIG=$mapping4 vm_sdl_client 2 \
    >/tmp/sdl2.out 2>/tmp/sdl2.err &
sdl=$!
wait_for "added \"$other\"" /tmp/sdl2.out
wait_for "added \"$name\"" /tmp/sdl2.out
usleep 500000
kill -TERM $one
wait $one
echo "port 1: exit $?"
wait_for "joystick removed \"$name\"" /tmp/sdl2.out
kill -TERM $two
wait $two
echo "port 2: exit $?"
wait $sdl
print_file /tmp/sdl2.out
check_sdl /tmp/sdl2.out
echo "--- stderr"
print_file /tmp/sdl2.err
end

# Without a mapping: lptpad-input's device, whose buttons are a
# joystick's, and the same stick with a gamepad's buttons, BTN_SOUTH on,
# which SDL maps by itself.
gamepad="Gamepad buttons"
LPTPAD_SIM=/tmp/two.scn lptpad-input 1 </dev/null >/tmp/one.out 2>&1 &
one=$!
vm_helper nodes "$name" >/dev/null
vm_helper gamepad "$gamepad" &
pad=$!
vm_helper nodes "$gamepad" >/dev/null

begin clients_no_mapping
SDL_JOYSTICK_DISABLE_UDEV=1 vm_sdl_client 2 >/tmp/sdl3.out 2>/tmp/sdl3.err &
sdl=$!
wait_for "added \"$gamepad\"" /tmp/sdl3.out
wait_for "added \"$name\"" /tmp/sdl3.out
usleep 500000
kill -TERM $one
wait $one
wait_for "joystick removed \"$name\"" /tmp/sdl3.out
kill -TERM $pad
wait $pad
wait $sdl
print_file /tmp/sdl3.out
echo "--- stderr"
print_file /tmp/sdl3.err
end

# Three pushes of FIRE_1 whose switch bounces in 1.3 ms steps for 10 ms as
# it closes and again as it opens, slow enough for the guest to sample:
# with a window longer than the bounce each push is one press and one
# release, as evtest sees it; with the filter off it is more.
cat >/tmp/bounce.scn <<'SCENARIO'
lpt 1 0x378
port 0x378 bidirectional
joystick 0x378
at 0ms none
at 3000.0ms fire_1
at 3001.3ms none
at 3002.6ms fire_1
at 3003.9ms none
at 3005.2ms fire_1
at 3006.5ms none
at 3007.8ms fire_1
at 3009.1ms none
at 3010.4ms fire_1
at 3300.0ms none
at 3301.3ms fire_1
at 3302.6ms none
at 3303.9ms fire_1
at 3305.2ms none
at 3306.5ms fire_1
at 3307.8ms none
at 3309.1ms fire_1
at 3310.4ms none
at 3600.0ms fire_1
at 3601.3ms none
at 3602.6ms fire_1
at 3603.9ms none
at 3605.2ms fire_1
at 3606.5ms none
at 3607.8ms fire_1
at 3609.1ms none
at 3610.4ms fire_1
at 3900.0ms none
at 3901.3ms fire_1
at 3902.6ms none
at 3903.9ms fire_1
at 3905.2ms none
at 3906.5ms fire_1
at 3907.8ms none
at 3909.1ms fire_1
at 3910.4ms none
at 4200.0ms fire_1
at 4201.3ms none
at 4202.6ms fire_1
at 4203.9ms none
at 4205.2ms fire_1
at 4206.5ms none
at 4207.8ms fire_1
at 4209.1ms none
at 4210.4ms fire_1
at 4500.0ms none
at 4501.3ms fire_1
at 4502.6ms none
at 4503.9ms fire_1
at 4505.2ms none
at 4506.5ms fire_1
at 4507.8ms none
at 4509.1ms fire_1
at 4510.4ms none
SCENARIO

# fire_presses FILE WAIT OPTION...: evtest's presses and releases of FIRE_1
# through lptpad-input OPTION... on scenario FILE, played to its end, which
# comes before WAIT microseconds.
fire_presses() {
    fire_file=$1
    fire_wait=$2
    shift 2
    LPTPAD_SIM=$fire_file lptpad-input "$@" 1 </dev/null >/tmp/fire.out 2>&1 &
    fire_runner=$!
    fire_nodes=$(vm_helper nodes "$name")
    evtest "${fire_nodes% *}" >/tmp/fire-evtest.out 2>/dev/null &
    fire_evtest=$!
    usleep "$fire_wait"
    kill -TERM $fire_runner
    wait $fire_runner
    echo "lptpad-input $*: exit $?"
    wait $fire_evtest
    fire_down=$(grep -c 'code 288 (BTN_TRIGGER), value 1' /tmp/fire-evtest.out)
    fire_up=$(grep -c 'code 288 (BTN_TRIGGER), value 0' /tmp/fire-evtest.out)
}

begin clients_bounce
fire_presses /tmp/bounce.scn 5500000 --debounce 15
echo "presses $fire_down, releases $fire_up"
fire_presses /tmp/bounce.scn 5500000 --debounce 0
if [ "$fire_down" -gt 3 ] && [ "$fire_up" -gt 3 ]; then
    echo "more than 3 presses and 3 releases: yes"
else
    echo "more than 3 presses and 3 releases: no ($fire_down, $fire_up)"
fi
end

# Ten holds of FIRE_1, 200 ms each and 300 ms apart, whose switch drops
# out for 2 ms in the middle of each, as a worn contact does: with a
# release delay longer than the drop-out each hold is one press and one
# release, as evtest sees it; with the delay off (0) each drop-out the
# guest samples gets through, the bounce window of the default --debounce
# holding it released, as a release and a press of its own.
{
    echo "lpt 1 0x378"
    echo "port 0x378 bidirectional"
    echo "joystick 0x378"
    echo "at 0ms none"
    hold=0
    while [ $hold -lt 10 ]; do
        at=$((3000 + hold * 300))
        echo "at ${at}ms fire_1"
        echo "at $((at + 100))ms none"
        echo "at $((at + 102))ms fire_1"
        echo "at $((at + 200))ms none"
        hold=$((hold + 1))
    done
} >/tmp/dropout.scn

begin clients_dropout
fire_presses /tmp/dropout.scn 6500000 --release-delay 3
echo "presses $fire_down, releases $fire_up"
fire_presses /tmp/dropout.scn 6500000 --release-delay 0
if [ "$fire_down" -gt 10 ] && [ "$fire_up" -gt 10 ]; then
    echo "more than 10 presses and 10 releases: yes"
else
    echo "more than 10 presses and 10 releases: no ($fire_down, $fire_up)"
fi
end
