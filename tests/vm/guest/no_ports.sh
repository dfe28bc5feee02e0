# A machine without printer ports, as most PCs made today are: nothing in
# the BIOS table, and nothing for the kernel's parport_pc to find.

begin no_ports_direct
show lptpad 1
end

begin no_ports_kernel
load parport_pc
load ppdev
ls /proc/sys/dev/parport
show lptpad 1
end
