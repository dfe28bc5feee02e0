# The boot with printer ports: QEMU's isa-parallel at 0x378 and 0x278,
# which SeaBIOS finds and lists in the BIOS table, and at 0x268, which it
# never probes.  First every port is driven directly, with no parport
# module loaded; then the kernel's parport_pc (told about all three) and
# ppdev are loaded and the same runs go through the ppdev claim.

user="vm_helper asuser 1000 1000"
copy=/mnt/caps/lptpad
ports="0x378 0x278 0x268"

# A copy to give capabilities to: on a tmpfs, which keeps them in an
# extended attribute, and run by a user with none of its own.
mkdir -p /mnt/caps
mount -t tmpfs -o mode=755 tmpfs /mnt/caps
cp /usr/bin/lptpad "$copy"
mkdir /tmp/u
chown 1000:1000 /tmp/u
# A file the user may not read; the privileged copy must not read it for him.
echo "root-only line" >/tmp/secret
chmod 600 /tmp/secret

# The record indented: a line of an expected file that starts with "#" is
# the file's own comment, and a record's header is such lines.
print_record() {
    print_file "$1" | sed 's/^./  &/'
}

# keep_run: the streams and exit code of the run just shown, for
# same_as_kept to hold a later run against.
keep_run() {
    cp /tmp/show.out /tmp/kept.out
    cp /tmp/show.err /tmp/kept.err
    kept_code=$show_code
}

# same_as_kept RECORD: whether the run just shown, a replay of RECORD,
# printed what the kept run did, whose standard output alone has the line
# that names the record.
same_as_kept() {
    recorded="The readings are recorded in $1."
    echo "the line naming the record: $(grep -cxF "$recorded" /tmp/kept.out) in the run," \
        "$(grep -cxF "$recorded" /tmp/show.out) in the replay"
    grep -vxF "$recorded" /tmp/kept.out >/tmp/kept.cut
    if cmp -s /tmp/kept.cut /tmp/show.out; then
        echo "stdout: the same but for that line"
    else
        echo "stdout: differs (the run first):"
        diff /tmp/kept.cut /tmp/show.out
    fi
    if cmp -s /tmp/kept.err /tmp/show.err; then
        echo "stderr: the same"
    else
        echo "stderr: differs (the run first):"
        diff /tmp/kept.err /tmp/show.err
    fi
    if [ "$kept_code" = "$show_code" ]; then
        echo "exit code: the same, $show_code"
    else
        echo "exit code: $kept_code in the run, $show_code in the replay"
    fi
}

begin direct_runs
for n in 1 2 3 5; do
    show lptpad $n
done
end

begin direct_restore
vm_helper setregs 0x378 0x5a 0x04
vm_helper setregs 0x278 0xa5 0x0c
vm_helper setregs 0x268 0x3c 0x08
vm_helper regs $ports
for n in 1 2; do
    lptpad $n </dev/null >/dev/null 2>&1
    echo "lptpad $n: exit $?"
    vm_helper regs $ports
done
end

# A table word below 0x100 is the system board's, not a port: slot 2 set
# to 0x0001 is reported as missing, and no register of any port changes.
begin direct_system_board_word
vm_helper setregs 0x378 0x5a 0x04
vm_helper setregs 0x278 0xa5 0x0c
devmem 0x40a 16 0x0001
show lptpad 2
vm_helper regs $ports
devmem 0x40a 16 0x0278
end

# The record of a refused check, with bytes of root's own in the registers,
# and its replay on the simulated PC.
begin direct_record
vm_helper setregs 0x378 0x5a 0x04
vm_helper setregs 0x278 0xa5 0x0c
show lptpad --check 1 --record /tmp/rec.scn
keep_run
echo "--- the record"
print_record /tmp/rec.scn
show env LPTPAD_SIM=/tmp/rec.scn lptpad --check 1
same_as_kept /tmp/rec.scn
# A port that does not exist: the replay refuses it as the run did, but
# explains it by the table's words, as the record's header says.
show lptpad --check 3 --record /tmp/rec3.scn
keep_run
show env LPTPAD_SIM=/tmp/rec3.scn lptpad --check 3
same_as_kept /tmp/rec3.scn
end

# The remedy is taken from the refusal itself, between its backticks, and
# run as it stands, on the program when the message says so.
begin user_remedy
show $user $copy 1
remedy=$(sed -n 's/.*`\(.*\)`.*/\1/p' /tmp/show.err)
grep -q '` on the program' /tmp/show.err && remedy="$remedy $copy"
echo "remedy: $remedy"
$remedy
echo "setcap: exit $?"
show $user $copy 1
end

# Each capability alone; the remedy in the refusal must name the other.
begin user_too_few
for caps in cap_sys_rawio:cap_dac_override cap_dac_override:cap_sys_rawio; do
    given=${caps%:*}
    missing=${caps#*:}
    setcap "$given+ep" "$copy"
    echo "capabilities: $given"
    show $user $copy 1
    remedy=$(sed -n 's/.*`\(.*\)`.*/\1/p' /tmp/show.err)
    case $remedy in
    *"$missing"*) echo "the remedy names $missing" ;;
    *) echo "the remedy does not name $missing" ;;
    esac
done
end

# The capable copy on the simulated PC gives its capabilities up before it
# opens a file the environment names, and runs as the user: the trace in
# his folder is made and is his, a scenario he may not read stays unread,
# a trace in a folder he may not write is not made.  The trace alone asks
# for no simulated PC, so the copy drives the real port as before.
begin privileged_sim
mkdir -p -m 700 /tmp/rootonly
setcap cap_sys_rawio,cap_dac_override+ep "$copy"
show $user /usr/bin/env LPTPAD_SIM=demo LPTPAD_SIM_TRACE=/tmp/u/trace $copy 1
echo "trace: owner $(stat -c %u:%g /tmp/u/trace), first line $(head -n 1 /tmp/u/trace)"
rm -f /tmp/u/trace
show $user /usr/bin/env LPTPAD_SIM=/tmp/secret $copy 1
show $user /usr/bin/env LPTPAD_SIM=demo LPTPAD_SIM_TRACE=/tmp/rootonly/trace $copy 1
[ -e /tmp/rootonly/trace ] && echo "trace: created" || echo "trace: not created"
show $user /usr/bin/env LPTPAD_SIM_TRACE=/tmp/u/trace $copy 1
[ -e /tmp/u/trace ] && echo "trace: created" || echo "trace: not created"
end

# A copy with raised rights writes its record as the user who runs it: in
# his folder, where the file is his, and neither in a folder nor over a
# file that only root may write.  The setuid-root copy takes the same path
# with other rights to give up.
begin privileged_record
mkdir -m 700 /tmp/rootrec
setcap cap_sys_rawio,cap_dac_override+ep "$copy"
cp /usr/bin/lptpad /mnt/caps/lptpad-setuid
chmod 4755 /mnt/caps/lptpad-setuid
for raised in "$copy" /mnt/caps/lptpad-setuid; do
    rm -f /tmp/u/rec.scn
    show $user "$raised" --check 1 --record /tmp/u/rec.scn
    keep_run
    echo "record: $(stat -c '%U:%G %a' /tmp/u/rec.scn), first line $(head -n 1 /tmp/u/rec.scn)"
    show $user /usr/bin/env LPTPAD_SIM=/tmp/u/rec.scn "$raised" --check 1
    same_as_kept /tmp/u/rec.scn
    show $user "$raised" --check 1 --record /tmp/rootrec/rec.scn
    [ -e /tmp/rootrec/rec.scn ] && echo "record: created" || echo "record: not created"
    echo "secret before: $(stat -c '%U:%G %a %s bytes' /tmp/secret), $(cat /tmp/secret)"
    show $user "$raised" --check 1 --record /tmp/secret
    echo "secret after: $(stat -c '%U:%G %a %s bytes' /tmp/secret), $(cat /tmp/secret)"
done
end

# Root without raised privileges keeps both.
begin root_sim
show env LPTPAD_SIM=demo LPTPAD_SIM_TRACE=/tmp/root.trace lptpad 5
head -n 1 /tmp/root.trace
end

# The program's first write to the pipe comes after the survey and the
# verdict, before the first diagnostic line; it waits there, and its
# capabilities are read.
begin caps_dropped
show vm_helper blocked /bin/vm_helper asuser 1000 1000 $copy 1
end

begin kernel_ports
load parport_pc io=0x378,0x278,0x268 irq=none,none,none
load ppdev
for dir in /proc/sys/dev/parport/parport*; do
    echo "${dir##*/} $(tr '\t' ' ' <"$dir/base-addr")"
done
end

begin ppdev_runs
for n in 1 2 3 5; do
    show lptpad $n
done
end

begin ppdev_restore
vm_helper setregs 0x378 0x5a 0x04
vm_helper setregs 0x278 0xa5 0x0c
vm_helper setregs 0x268 0x3c 0x08
vm_helper regs $ports
for n in 1 3; do
    lptpad $n </dev/null >/dev/null 2>&1
    echo "lptpad $n: exit $?"
    vm_helper regs $ports
done
end

begin ppdev_busy
: >/tmp/claim.out
vm_helper claim /dev/parport0 >>/tmp/claim.out 2>&1 &
claimer=$!
tries=0
while ! grep -q claimed /tmp/claim.out && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
cat /tmp/claim.out
echo "active: $(cat /proc/sys/dev/parport/parport0/devices/active)"
vm_helper setregs 0x378 0x69 0x04
vm_helper setregs 0x278 0x96 0x08
vm_helper setregs 0x268 0xc3 0x0c
vm_helper regs $ports
show lptpad 1
show lptpad 3
vm_helper regs $ports
kill $claimer
wait $claimer 2>/dev/null
end

begin user_ppdev
setcap cap_sys_rawio,cap_dac_override+ep "$copy"
show $user $copy 3
end
