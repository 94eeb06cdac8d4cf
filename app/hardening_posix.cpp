#include <sys/prctl.h>
#include <sys/resource.h>

#include "hardening.h"

namespace velumo {

// No core dump and no debugger attachment may reveal the access code or the text.
void HardenProcess() {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace velumo
