#!/usr/bin/python3
# A game's reading of one event device, through python3-evdev, until the
# device goes.
#
#   reader.py DEVICE
#
# prints "ready" once the device is open and "UP held" once the stick is
# up, whether it was so at the opening or moved there after; from then on
# each change of an axis or a button, each report that carried one, and
# "gone" when a read finds the device removed.  A state read at the
# opening and the same state queued as an event show once.
import errno
import sys

import evdev

ecodes = evdev.ecodes
device = evdev.InputDevice(sys.argv[1])
print("ready", flush=True)
state = {(ecodes.EV_ABS, code): device.absinfo(code).value for code in (ecodes.ABS_X, ecodes.ABS_Y)}
held = False
changed = False


def check_held():
    global held
    if not held and state[(ecodes.EV_ABS, ecodes.ABS_Y)] == -1:
        held = True
        print("UP held", flush=True)


check_held()
try:
    for event in device.read_loop():
        if event.type == ecodes.EV_SYN:
            if held and changed:
                print("SYN_REPORT", flush=True)
            changed = False
            check_held()
            continue
        key = (event.type, event.code)
        if state.get(key, 0) == event.value:
            continue
        state[key] = event.value
        if held:
            names = ecodes.ABS if event.type == ecodes.EV_ABS else ecodes.BTN
            name = names.get(event.code, event.code)
            print(name[0] if isinstance(name, list) else name, event.value, flush=True)
            changed = True
except OSError as e:
    if e.errno != errno.ENODEV:
        raise
    print("gone", flush=True)
