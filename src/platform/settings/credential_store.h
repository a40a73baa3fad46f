#pragma once
#include <QHash>
#include <QString>
#include <optional>

namespace settings {

// Passwords kept out of the configuration file: in the system credential store, keyed by
// server, port and user name. Without a usable store (none built in, MIDRAS_NO_KEYCHAIN=1,
// or the store reports an error or does not answer within two seconds) passwords are kept
// for the running program only. Every call waits for the store in a local event loop.
class CredentialStore {
public:
    static CredentialStore& instance();

    // Whether passwords outlive the program: asks the store once (a look-up of a key that
    // is not there), then remembers; later failures turn it off.
    bool persistent();

    std::optional<QString> readPassword(const QString& server, const QString& port, const QString& user);
    void writePassword(const QString& server, const QString& port, const QString& user, const QString& password);

    // Forgets what is kept in memory (tests).
    void clearMemory() { memory_.clear(); }

private:
    CredentialStore();
    static QString keyOf(const QString& server, const QString& port, const QString& user);

    bool persistent_ = false;
    bool probed_ = false;
    QHash<QString, QString> memory_;
};

}   // namespace settings
