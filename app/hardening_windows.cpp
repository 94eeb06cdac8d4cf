#include <windows.h>

#include "hardening.h"

namespace velumo {

// A crash ends the process without the error report dialog, through which Windows Error
// Reporting would offer to send the process's memory away; a corrupted heap ends it at once.
// Whether Windows keeps local crash dumps is the system's setting, not the program's.
void HardenProcess() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
}

}  // namespace velumo
