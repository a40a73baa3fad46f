#pragma once
#include <QString>

namespace settings {

// The folder of config.ini and of the exported sheets. On Windows "C:\temp", never created by
// the program. Elsewhere $MIDRAS_HOME when set (taken as it is), else the per-user data folder,
// created with owner-only rights (0700) when missing.
QString configFolder();
QString configFilePath();   // configFolder() + "/config.ini"

// The defaults installed beside the program (midras-defaults.ini, section [connection]).
QString defaultsFilePath();
struct ConnectionDefaults {
    QString userName;
    QString password;
};
// Empty values when the file or a key is missing.
ConnectionDefaults connectionDefaults();

}   // namespace settings
