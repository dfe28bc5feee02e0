#!/usr/bin/python3
# A game that opened the joystick node while its user's session was the
# active one, reading on after a switch of VT has given the seat to
# another user:
#
#   held.py NODE SIGNAL
#
# opens NODE and prints "opened", waits for the file SIGNAL (the switch
# made), drops what the node holds by then, and prints the kind of the
# first event that comes after, or "nothing in 30 s".
import os
import select
import struct
import sys
import time

fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
print("opened", flush=True)
while not os.path.exists(sys.argv[2]):
    time.sleep(0.1)
# A struct js_event is 8 bytes: time, value, type and number.
try:
    while os.read(fd, 8 * 64):
        pass
except BlockingIOError:
    pass
ready, _, _ = select.select([fd], [], [], 30)
if not ready:
    print("nothing in 30 s", flush=True)
    sys.exit(1)
_, _, kind, _ = struct.unpack("IhBB", os.read(fd, 8))
print("read", "an axis" if kind & 0x7F == 2 else "a button", "event after the switch", flush=True)
