// Start-up shared by the host programs: the back end that the environment
// asks for, opened, in use, and with the exit work registered.
#pragma once

#include <string>

#include "backend/backend.h"

// The caller's own work that needs the program's rights, run once the
// ports are held, and what undoes it should a later step of start-up fail.
struct PrivilegedStep {
    bool (*run)(std::string* error);
    void (*undo)();
};

// The system below start-up's steps, as a table so that their order and
// their unwinding can be checked against fakes.
struct StartupSys {
    const char* (*getenv)(const char* name);
    bool (*started_privileged)();
    bool (*give_up_rights)(const char* name, std::string* error);
    bool (*open_simulated)(const char* machine, const char* trace, PortBackend* backend,
                           std::string* error);
    bool (*open_hardware)(const char* name, PortBackend* backend, std::string* error);
    bool (*drop_rights)(const char* name, std::string* error);
    bool (*start_exit_work)(bool (*finish)(std::string* error));
    void (*use)(const PortBackend& backend);
};

// The system itself.
extern const StartupSys kHostStartupSys;

// The simulated PC for LPTPAD_SIM=demo|FILE, the machine's own printer
// ports otherwise.  A program started with raised privileges gives them up
// for good before the simulated PC opens any file, and runs it as its
// caller.
// privileged, when not null, runs once the ports are held; after it every
// capability is dropped.  *simulated tells which back end it is.  On
// failure *error holds one line, and what the steps before took is given
// back, the last first: nothing is held any more.
[[nodiscard]] bool OpenBackend(const PrivilegedStep* privileged, bool* simulated,
                               std::string* error);

// The same on sys.
[[nodiscard]] bool OpenBackendOn(const StartupSys& sys, const PrivilegedStep* privileged,
                                 bool* simulated, std::string* error);
