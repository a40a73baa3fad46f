#pragma once
#include "history/history.h"
#include "platform/db/waiter.h"
#include <QString>
#include <memory>
#include <optional>

namespace history {

// What the command line says of the store; what it leaves out comes from config.ini.
struct StoreChoice {
    std::optional<QString> address;   // --history-store (a relative file from the current folder)
    std::optional<QString> passwordFile;   // --history-password-file
};

// history.sqlite in the settings folder: the store when nothing names another.
QString defaultStoreFile();

// The store to record into and read from: `given`, else the [history] section of config.ini
// (store=, password-file=; a relative file from the folder of config.ini), else the default
// file. A server's password: the password file, else the credential store (key
// user@server:port), else none. A server is reached over TLS when [history] says tls=yes,
// verified against its tls-ca file. Never throws and connects to nothing: a store that cannot be
// used (an address or password file that cannot be read) throws StoreError naming it from
// record() and read(). A store on a server waits for its statements by `waiter`.
std::unique_ptr<Store> configuredStore(const StoreChoice& given = {}, const db::Waiter& waiter = {});

}   // namespace history
