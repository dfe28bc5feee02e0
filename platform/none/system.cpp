// platform/posix/os.h for a system that gives the program no printer
// port, with nothing but POSIX.
#include "platform/posix/os.h"

#include "platform/posix/os_shared.h"

bool OpenHardware(const char* name, PortBackend*, std::string* error)
{
    *error = std::string("this build of ") + name +
             " drives no real printer port (LPTPAD_OS=none); LPTPAD_SIM=demo runs the "
             "simulated PC";
    return false;
}

void DriveOnlyPort(std::int16_t) {}

bool DropHardwareRights(const char*, std::string*)
{
    return true;
}

bool StartedPrivileged()
{
    return RaisedIds();
}

bool GiveUpRaisedRights(const char* name, std::string* error)
{
    return GiveUpRaisedIds(name, error);
}

void WakeOnTime() {}
