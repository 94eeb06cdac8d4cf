// Hardening of the process at its start, before any secret enters it.
#pragma once

namespace velumo {

// Keeps the process's memory out of crash dumps and away from debuggers where the system
// allows it; what the system refuses is left as it is.
void HardenProcess();

}  // namespace velumo
