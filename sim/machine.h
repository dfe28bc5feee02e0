// What the simulated PC's model offers its files side: the back-end
// functions beside the port accesses.
#pragma once

#include <string>

// The model's back-end functions that OpenSimulatedPc hands out beside the
// port accesses.
[[nodiscard]] bool SimFinish(std::string* error);
[[nodiscard]] std::string SimWhereLooked();
