#pragma once

namespace app {

// True when the arguments ask for the command line rather than the windows.
bool isCommandLine(int argc, char** argv);
// Runs the checks without a display; returns the process exit status.
int runCommandLine(int argc, char** argv);

}   // namespace app
