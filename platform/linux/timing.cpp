// WakeOnTime on Linux: a timer slack of one nanosecond instead of the
// default 50 us, which would more than double a 40 us sleep.
#include <sys/prctl.h>

#include "platform/posix/os.h"

void WakeOnTime()
{
    (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}
