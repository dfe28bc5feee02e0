# A kernel started with lockdown=integrity, as distributions start it when
# Secure Boot is on: /dev/mem and ioperm are refused to every process.

begin lockdown_mode
cat /sys/kernel/security/lockdown
end

begin lockdown_runs
show lptpad 1
show vm_helper asuser 1000 1000 /usr/bin/lptpad 1
end
