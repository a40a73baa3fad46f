#pragma once

namespace settings {

// Keeps the program's memory, and so any password it holds, out of core dumps: on Linux the
// process is made non-dumpable and its core size limit zero, for good. Called first thing,
// as a password can come at any moment (the dialog, a password file, the credential store).
void keepPasswordsOutOfCoreDumps();

}   // namespace settings
