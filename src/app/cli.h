#pragma once

namespace catalog {
class Catalog;
}

namespace app {

// True when the arguments ask for the command line rather than the windows.
bool isCommandLine(int argc, char** argv);
// Runs the checks of `checks` without a display; returns the process exit status.
int runCommandLine(int argc, char** argv, const catalog::Catalog& checks);

}   // namespace app
