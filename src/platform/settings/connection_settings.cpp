/*
 * Reads and writes the connection settings kept in the [setting] section of an INI file, keeping
 * the password in the credential store rather than in the file. loadConnectionSettings starts from
 * fixed starting values, replaces them with the file's keys and describes a missing section,
 * missing keys or TLS mistakes in text for the caller to show. saveConnectionSettings writes the
 * keys back, removes any clear-text password and then stores the password. readSetting and
 * writeSetting touch a single key, and readPasswordFile reads a password from a file only its
 * owner may read.
 */
#include "platform/settings/connection_settings.h"
#include "platform/files/safe_file.h"
#include "platform/settings/credential_store.h"
#include "platform/settings/folders.h"
#include "platform/settings/ini_file.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace settings {

namespace {
const QString Section = QStringLiteral("setting");
const QString TlsKey = QStringLiteral("tls");
const QString TlsCaKey = QStringLiteral("tls-ca");
// The keys checked on load, in the order a problem message names them; password is not among them.
const QStringList RequiredKeys = {QStringLiteral("server"), QStringLiteral("database"), QStringLiteral("username"),
                                  QStringLiteral("port")};

// Quotes and joins the keys: server and port give "server", "port".
QString quotedList(const QStringList& keys)
{
    QStringList q;
    for (const QString& k : keys)
        q << QLatin1Char('"') + k + QLatin1Char('"');
    return q.join(QStringLiteral(", "));
}
}   // namespace

// The tls value is matched without case; missing or empty means off. A value in neither list
// counts as on but is reported, so tls=maybe turns TLS on with a problem. A relative tls-ca is
// resolved against baseFolder; an absolute one stays as it is.
TlsKeys readTlsKeys(const IniFile& ini, const QString& section, const QString& baseFolder)
{
    TlsKeys out;
    const QString file = QDir::toNativeSeparators(ini.fileName());
    const QString value = ini.readString(section, TlsKey, QString());
    static const QStringList yes = {QStringLiteral("yes"), QStringLiteral("true"), QStringLiteral("on"),
                                    QStringLiteral("1")};
    static const QStringList no = {QString(), QStringLiteral("no"), QStringLiteral("false"), QStringLiteral("off"),
                                   QStringLiteral("0")};
    out.on = !no.contains(value, Qt::CaseInsensitive);
    out.caFile = ini.readString(section, TlsCaKey, QString());
    if (!out.caFile.isEmpty() && !baseFolder.isEmpty())
        out.caFile = QDir(baseFolder).absoluteFilePath(out.caFile);
    // Only one problem is reported: a value outside both lists hides a missing tls-ca.
    if (out.on && !yes.contains(value, Qt::CaseInsensitive))
        out.problem =
            QStringLiteral("The file %1 has tls=%2 in [%3]: write tls=yes or tls=no.").arg(file, value, section);
    else if (out.on && out.caFile.isEmpty())
        out.problem =
            QStringLiteral("The file %1 has tls=yes in [%2] but no tls-ca: name the CA file the server's certificate "
                           "must verify against.")
                .arg(file, section);
    return out;
}

ConnectionSettings startingSettings()
{
    const ConnectionDefaults defaults = connectionDefaults();
    return {QStringLiteral("127.0.0.1"), QStringLiteral("hosxp_pcu"), defaults.userName, defaults.password,
            QStringLiteral("3306")};
}

// The credential store wins, then a password left in an old INI file, then the default password.
QString storedPassword(const QString& server, const QString& port, const QString& user, const QString& oldIniPassword)
{
    if (auto stored = CredentialStore::instance().readPassword(server, port, user))
        return *stored;
    if (!oldIniPassword.isEmpty())
        return oldIniPassword;
    return connectionDefaults().password;
}

LoadedSettings loadConnectionSettings(const QString& path)
{
    LoadedSettings out;
    out.values = startingSettings();
    const IniFile ini(path);
    const QString file = QDir::toNativeSeparators(path);
    switch (ini.state()) {
    case IniFile::State::Missing:
        // With no file the starting values stand, and the password is still looked up for the
        // starting server, port and user.
        out.values.password = storedPassword(out.values.server, out.values.port, out.values.userName, QString());
        return out;
    case IniFile::State::Unreadable:
    case IniFile::State::NotText:
        // An unreadable file keeps the default password from startingSettings; the store is not
        // asked.
        out.unreadable = true;
        out.problem = QStringLiteral("The settings file %1 could not be read (%2); the starting values are shown.")
                          .arg(file, ini.problem());
        return out;
    case IniFile::State::Read:
        break;
    }
    ConnectionSettings& v = out.values;
    // Each key read replaces its starting value; a key absent from the file reads as empty, not as
    // the starting value.
    v.server = ini.readString(Section, QStringLiteral("server"), QString());
    v.database = ini.readString(Section, QStringLiteral("database"), QString());
    v.userName = ini.readString(Section, QStringLiteral("username"), QString());
    v.port = ini.readString(Section, QStringLiteral("port"), QString());
    out.oldIniPassword = ini.readString(Section, QStringLiteral("password"), QString());
    // The stored password is looked up under the file's server, port and user just read.
    v.password = storedPassword(v.server, v.port, v.userName, out.oldIniPassword);
    // A relative tls-ca is taken from the settings file's own folder, not the working folder.
    const TlsKeys tls = readTlsKeys(ini, Section, QFileInfo(path).absolutePath());
    v.tls = tls.on;
    v.tlsCaFile = tls.caFile;
    out.tlsProblem = tls.problem;
    // The problem starts as the TLS one; a missing section replaces it and missing keys append it
    // to their message.
    out.problem = tls.problem;
    // Without the section every required key counts as missing.
    if (!ini.sectionExists(Section)) {
        out.missingKeys = RequiredKeys;
        out.problem = QStringLiteral("The settings file %1 has no [setting] section.").arg(file);
        return out;
    }
    for (const QString& key : RequiredKeys)
        if (!ini.valueExists(Section, key))
            out.missingKeys << key;
    // With only port missing this reads: lacks the key "port" in its [setting] section, then the
    // TLS problem; trimmed() drops the trailing space when there is none.
    if (!out.missingKeys.isEmpty())
        out.problem =
            QStringLiteral("The settings file %1 lacks %2 %3 in its [setting] section. %4")
                .arg(file, out.missingKeys.size() == 1 ? QStringLiteral("the key") : QStringLiteral("the keys"),
                     quotedList(out.missingKeys), out.tlsProblem)
                .trimmed();
    return out;
}

void saveConnectionSettings(const QString& path, const ConnectionSettings& s)
{
    IniFile ini(path);
    ini.setString(Section, QStringLiteral("server"), s.server);
    ini.setString(Section, QStringLiteral("database"), s.database);
    ini.setString(Section, QStringLiteral("username"), s.userName);
    // an old file's clear-text password leaves it; the store keeps the password
    ini.removeKey(Section, QStringLiteral("password"));
    ini.setString(Section, QStringLiteral("port"), s.port);
    // The TLS keys are written when TLS is on or a CA file is named, so tls=no is kept beside a CA
    // file; otherwise both go, and the file reads back as TLS off.
    if (s.tls || !s.tlsCaFile.isEmpty()) {
        ini.setString(Section, TlsKey, s.tls ? QStringLiteral("yes") : QStringLiteral("no"));
        ini.setString(Section, TlsCaKey, s.tlsCaFile);
    } else {
        ini.removeKey(Section, TlsKey);
        ini.removeKey(Section, TlsCaKey);
    }
    // The file is saved before the password is stored.
    ini.save();
    CredentialStore::instance().writePassword(s.server, s.port, s.userName, s.password);
}

QString readSetting(const QString& path, const QString& key)
{
    const IniFile ini(path);
    // A missing, unreadable or non-text file gives an empty string, the same as an absent key.
    if (ini.state() != IniFile::State::Read)
        return QString();
    return ini.readString(Section, key, QString());
}

void writeSetting(const QString& path, const QString& key, const QString& value)
{
    IniFile ini(path);
    ini.writeString(Section, key, value);
}

QString readPasswordFile(const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    // a named pipe or a device is refused as it is, never waited on
    QFile f;
    // openToRead returns a reason on failure and an empty string on success.
    if (const QString reason = files::openToRead(f, path); !reason.isEmpty())
        throw std::runtime_error(
            QStringLiteral("cannot read the password file %1: %2").arg(file, reason).toStdString());
#ifdef Q_OS_UNIX
    // group or others may read it: refused. The mode bits are what binds here.
    struct stat st { };
    // 077 covers the group and others bits: a file with mode 0640 is refused, 0600 passes. fstat
    // reads the handle already open, so the mode checked is that of the file actually read.
    if (::fstat(f.handle(), &st) != 0 || (st.st_mode & 077) != 0)
        throw std::runtime_error(QStringLiteral("the password file %1 may be read by others; "
                                                "make it readable by its owner only (chmod 600)")
                                     .arg(file)
                                     .toStdString());
#endif
    // Elsewhere the file's rights are access lists that Qt's permission bits do not show (every
    // file would read as open to others); a file in the user's own profile is private there.
    QByteArray line = f.readLine();
    // Only the first line is used; trailing CR and LF are both stripped, so files ending in \n or
    // \r\n read alike while other blanks are kept.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

}   // namespace settings
