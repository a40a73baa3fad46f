#pragma once
#include <functional>

namespace catalog {
class Catalog;
}

namespace app {

// True when the arguments ask for the command line rather than the windows.
bool isCommandLine(int argc, char** argv);
// Runs the checks of `checks` without a display; returns the process exit status.
int runCommandLine(int argc, char** argv, const catalog::Catalog& checks);
// The same on the checks `load` gives once the application object stands (folders beside the
// program and in the settings folder are found through it).
int runCommandLine(int argc, char** argv, const std::function<catalog::Catalog()>& load);

}   // namespace app
