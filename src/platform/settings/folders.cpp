/*
 * Works out where the program keeps its files: the config folder and config.ini inside it, the
 * export folder, and the defaults file beside the executable. The export folder round-trips
 * through readSetting and writeSetting on [setting] export_folder in config.ini. The defaults are
 * read through IniFile, so a missing file gives empty values.
 */
#include "platform/settings/folders.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/ini_file.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace settings {

QString configFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\temp");
#else
    const QString home = qEnvironmentVariable("MIDRAS_HOME");
    if (!home.isEmpty())
        return home;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The parents are made with mkpath, then the last folder alone with owner-only rights.
    if (!QDir(dir).exists()) {
        // the parents keep their usual rights; only our own folder is closed to others
        QDir().mkpath(QFileInfo(dir).absolutePath());
        QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return dir;
#endif
}

QString configFilePath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\temp\\config.ini");
#else
    return configFolder() + QStringLiteral("/config.ini");
#endif
}

QString exportFolder()
{
    const QString kept = readSetting(configFilePath(), QString::fromLatin1(exportFolderKey));
    // A kept folder that no longer exists falls back to the config folder.
    if (!kept.isEmpty() && QFileInfo(kept).isDir())
        return QDir::toNativeSeparators(kept);
    return configFolder();
}

void keepExportFolder(const QString& folder)
{
    // A trailing slash or "." parts are cleaned away first, so "/home/u/out/" is kept as
    // "/home/u/out".
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(folder));
    const QString key = QString::fromLatin1(exportFolderKey);
    // An unchanged choice never rewrites config.ini.
    if (readSetting(configFilePath(), key) != native)
        writeSetting(configFilePath(), key, native);
}

QString defaultsFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/midras-defaults.ini");
}

ConnectionDefaults connectionDefaults()
{
    const IniFile ini(defaultsFilePath());
    return {ini.readString(QStringLiteral("connection"), QStringLiteral("username"), QString()),
            ini.readString(QStringLiteral("connection"), QStringLiteral("password"), QString())};
}

}   // namespace settings
