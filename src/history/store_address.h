#pragma once
#include <QString>

namespace history {

// Where runs are kept, as --history-store and the "store" key of config.ini's [history] write it:
//   mysql://USER@HOST[:PORT]/DATABASE   the table midras_history in that database
//   anything else                       an SQLite file
// A name with a scheme (://) or that begins mysql: is no file: it is refused unless it is a
// well-formed mysql:// address.
struct StoreAddress {
    enum class Kind { File, Server };
    Kind kind = Kind::File;
    QString file;   // absolute
    QString server;
    int port = 3306;
    QString database;
    QString userName;

    // What a warning names; never a password.
    QString text() const;
};

// The address as a message may show it: a password written into it is left out, however
// the rest of it is mistyped.
QString shownAddress(const QString& text);

// Reads an address; a relative file name is taken from `baseFolder`. Throws StoreError
// saying what is wrong (a password in the address among others).
StoreAddress parseStoreAddress(const QString& text, const QString& baseFolder);

}   // namespace history
