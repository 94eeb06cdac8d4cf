#include <windows.h>

#include <cstdlib>

#include "hardening.h"

namespace velumo {

// A crash must not end in Windows Error Reporting, which would write the process's memory to
// a dump file; nor may abort() ask for one. A corrupted heap ends the process at once.
void HardenProcess() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::_set_abort_behavior(0, _WRITE_ABORT_MSG | _CALL_REPORTFAULT);
    ::HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
}

}  // namespace velumo
