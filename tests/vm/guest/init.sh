#!/bin/busybox sh
# The guest's first process: a minimal system, the boot's script, power off.
/bin/busybox --install -s
export PATH=/bin:/sbin:/usr/bin:/usr/sbin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
# The program reads the lockdown mode from here.
mount -t securityfs securityfs /sys/kernel/security 2>/dev/null
mount -t tmpfs -o mode=1777 tmpfs /tmp
# Kernel messages on the console would fall into the middle of a case.
echo 1 >/proc/sys/kernel/printk
cd /tmp
. /vm/common.sh
echo "@@@ boot $(cat /vm/name) on $(uname -r)"
. /vm/boot.sh
echo "@@@ done"
poweroff -f
