#include "platform/settings/core_dumps.h"
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace settings {

void keepPasswordsOutOfCoreDumps()
{
#ifdef Q_OS_LINUX
    // also keeps other users' debuggers and /proc readers out; root can still attach
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
#ifdef Q_OS_UNIX
    // the hard limit too, so that nothing later in the process raises it again
    const struct rlimit none {
        0, 0
    };
    ::setrlimit(RLIMIT_CORE, &none);
#endif
    // Windows writes a crash dump only where an administrator has set up Windows Error
    // Reporting's LocalDumps for the program; nothing to turn off here.
}

}   // namespace settings
