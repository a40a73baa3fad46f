#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace settings {

class IniFile;

// The five parameters of the clinic database as the connection dialog shows them; the port
// stays text until it is converted for the connection. With `tls` the session is encrypted
// and the server's certificate must verify against `tlsCaFile`; the file is kept while TLS
// is off, for the next time it is turned on.
struct ConnectionSettings {
    QString server;
    QString database;
    QString userName;
    QString password;
    QString port;
    bool tls = false;
    QString tlsCaFile = {};
};

// The TLS keys of one section of an INI file: "tls" (yes or no; absent or empty: no) and
// "tls-ca", the CA file (a relative name is taken from `baseFolder` when one is given).
struct TlsKeys {
    bool on = false;
    QString caFile;
    // What is wrong, naming the file and the section: a "tls" value that is neither yes nor no
    // (read as yes: an encryption asked for is never dropped), or TLS without a CA file.
    QString problem;
};
TlsKeys readTlsKeys(const IniFile& ini, const QString& section, const QString& baseFolder = QString());

// What reading config.ini found.
struct LoadedSettings {
    ConnectionSettings values;
    // The file could not be read or is not text: values are the starting ones.
    bool unreadable = false;
    // Keys of [setting] that are not in the file ("password" is never required); all four
    // when the section is missing. Their fields are empty.
    QStringList missingKeys;
    // An old clear-text "password" key, for storedPassword when the server, port or user
    // change after the read (the command line's options).
    QString oldIniPassword;
    // The message for the user naming the file and what is wrong; empty when all is well.
    QString problem;
    // The part of `problem` about the TLS keys.
    QString tlsProblem;
};

// The starting values of the dialog: 127.0.0.1, hosxp_pcu, the installed defaults, 3306.
ConnectionSettings startingSettings();

// Reads config.ini at `path` once. No file: the starting values, no problem. Otherwise the
// four keys of [setting] (a missing one empty), the password found by storedPassword and the
// optional TLS keys (a relative CA file is taken from the folder of config.ini).
LoadedSettings loadConnectionSettings(const QString& path);

// The one order for a password: the credential store (keyed by server, port and user), then
// an old clear-text "password" key of config.ini, then the installed default.
QString storedPassword(const QString& server, const QString& port, const QString& user, const QString& oldIniPassword);

// Writes server, database, username and port into config.ini as one file and drops an old
// "password" key; then hands the password to the credential store. Throws IniWriteError
// (the store is left alone then). The TLS keys are written when TLS is on or a CA file is
// named, and dropped otherwise, so a file of a program without TLS stays as it was.
void saveConnectionSettings(const QString& path, const ConnectionSettings& s);

// Another key of [setting]: its value, trimmed; empty when the key or the file is missing or
// the file cannot be read.
QString readSetting(const QString& path, const QString& key);
// Writes one key of [setting] and keeps every other line of the file. Throws IniWriteError.
void writeSetting(const QString& path, const QString& key, const QString& value);

// The first line of a password file, which must be readable by its owner only. Throws
// std::runtime_error naming the file.
QString readPasswordFile(const QString& path);

}   // namespace settings
