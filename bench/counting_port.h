// A port layer that only counts, linked in place of the real one so that a
// benchmark of the driver sees the driver's own work and nothing of a bus.
#pragma once

#include <cstdint>

extern std::uint64_t g_port_accesses;
