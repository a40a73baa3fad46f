#pragma once
#include <QString>

namespace settings {

// The folder of config.ini and of the exported sheets. On Windows "C:\temp", never created by
// the program. Elsewhere $MIDRAS_HOME when set (taken as it is), else the per-user data folder,
// created with owner-only rights (0700) when missing.
QString configFolder();
QString configFilePath();   // configFolder() + "/config.ini"

// Where exports go: the audit sheets, and where the save dialog starts. config.ini keeps it
// ([setting] export_folder, the folder last chosen in a save dialog); without it, or when that
// folder is gone, configFolder().
inline constexpr const char* exportFolderKey = "export_folder";
QString exportFolder();
// Keeps `folder` as the export folder when it is not the one kept. Throws IniWriteError.
void keepExportFolder(const QString& folder);

// The defaults installed beside the program (midras-defaults.ini, section [connection]).
QString defaultsFilePath();
struct ConnectionDefaults {
    QString userName;
    QString password;
};
// Empty values when the file or a key is missing.
ConnectionDefaults connectionDefaults();

}   // namespace settings
