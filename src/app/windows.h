#pragma once

namespace app {

// Makes every report window known to the main window's opener by its class name. Called once
// at start-up, before the main window opens its first child.
void registerWindows();

}   // namespace app
