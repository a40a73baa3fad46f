/*
 * Picks and builds the history store from the command line and the [history] section of
 * config.ini. The address comes from the command line first, then store=, then the default SQLite
 * file. A file address gives a SqliteStore at once, while a server address first gathers a
 * password and TLS settings before a ServerStore is built. Any address, password file or TLS
 * setting that cannot be used yields an UnusableStore, so the failure shows on the store's first
 * use rather than here.
 */
#include "history/configured_store.h"
#include "history/server_store.h"
#include "history/sqlite_store.h"
#include "history/store_address.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/credential_store.h"
#include "platform/settings/folders.h"
#include "platform/settings/ini_file.h"
#include <QDir>
#include <QFileInfo>

namespace history {

namespace {

const QString Section = QStringLiteral("history");

// A store named in the settings that cannot be used: every use says why.
class UnusableStore : public Store {
public:
    // name() still answers so the store can be named in messages; every other call throws
    // StoreError carrying the reason.
    UnusableStore(QString name, QString reason) : name_(std::move(name)), reason_(std::move(reason)) { }
    QString name() const override { return name_; }
    QList<Run> read(const Filter&) override { throw StoreError(reason_); }
    QList<Run> latest(const Filter&, int) override { throw StoreError(reason_); }
    QList<Run> recordRuns(const QList<Run>&) override { throw StoreError(reason_); }
    QList<Record> openRecords(const QString&, const QString&) override { throw StoreError(reason_); }
    QList<Record> resolvedByLastRun(const QString&, const QString&) override { throw StoreError(reason_); }
    QList<Mark> marks(const QString&, const QString&) override { throw StoreError(reason_); }
    void accept(const QString&, const QString&, const QStringList&, const QString&, const QString&,
                const QDateTime&) override
    {
        throw StoreError(reason_);
    }
    int unaccept(const QString&, const QString&, const QStringList&) override { throw StoreError(reason_); }

private:
    QString name_;
    QString reason_;
};

}   // namespace

QString defaultStoreFile()
{
    return QDir(settings::configFolder()).filePath(QStringLiteral("history.sqlite"));
}

std::unique_ptr<Store> configuredStore(const StoreChoice& given, const db::Waiter& waiter)
{
    const QString configPath = settings::configFilePath();
    const QString configFolder = QFileInfo(configPath).absolutePath();
    const settings::IniFile ini(configPath);
    // Nullopt when config.ini was not read or lacks the key; a key present with an empty value
    // gives an empty string, not nullopt, and is then parsed like any other.
    const auto setting = [&](const QString& key) -> std::optional<QString> {
        if (ini.state() != settings::IniFile::State::Read || !ini.valueExists(Section, key))
            return std::nullopt;
        return ini.readString(Section, key, QString());
    };

    StoreAddress address;
    if (given.address) {
        try {
            // A command-line address is resolved against the current folder, a configured one
            // against the folder of config.ini.
            address = parseStoreAddress(*given.address, QDir::currentPath());
        } catch (const StoreError& e) {
            return std::make_unique<UnusableStore>(shownAddress(*given.address), e.message());
        }
    } else if (const auto configured = setting(QStringLiteral("store"))) {
        try {
            address = parseStoreAddress(*configured, configFolder);
        } catch (const StoreError& e) {
            // The message also names the section and the config file, so the setting at fault can
            // be found.
            return std::make_unique<UnusableStore>(
                shownAddress(*configured),
                QStringLiteral("%1 (in [history] of %2)").arg(e.message(), QDir::toNativeSeparators(configPath)));
        }
    } else {
        // Only the file is set here; the kind is whatever StoreAddress starts with.
        address.file = defaultStoreFile();
    }
    // A file store needs no password or TLS, so neither setting is read for it.
    if (address.kind == StoreAddress::Kind::File)
        return std::make_unique<SqliteStore>(address.file);

    QString password;
    std::optional<QString> passwordFile = given.passwordFile;
    // A command-line password file is used as given; only a configured one is resolved against the
    // folder of config.ini.
    if (!passwordFile) {
        if (const auto f = setting(QStringLiteral("password-file")))
            passwordFile = QDir(configFolder).absoluteFilePath(*f);
    }
    if (passwordFile) {
        try {
            password = settings::readPasswordFile(*passwordFile);
        } catch (const std::exception& e) {
            return std::make_unique<UnusableStore>(address.text(),
                                                   QStringLiteral("the history store %1 cannot be used: %2")
                                                       .arg(address.text(), QString::fromUtf8(e.what())));
        }
    } else {
        // Looked up by server, port as text and user name; with no saved password the store
        // connects with an empty one.
        password = settings::CredentialStore::instance()
                       .readPassword(address.server, QString::number(address.port), address.userName)
                       .value_or(QString());
    }
    const settings::TlsKeys tls = settings::readTlsKeys(ini, Section, configFolder);
    // A TLS setting that cannot be used stops the server store even when a password was found.
    if (!tls.problem.isEmpty())
        return std::make_unique<UnusableStore>(
            address.text(), QStringLiteral("the history store %1 cannot be used: %2").arg(address.text(), tls.problem));
    // The CA file is passed only when tls is on; otherwise an empty path goes to ServerStore.
    return std::make_unique<ServerStore>(address, password, tls.on ? tls.caFile : QString(), waiter);
}

}   // namespace history
