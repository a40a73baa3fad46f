#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace demo {

struct Server {
    QString host = QStringLiteral("127.0.0.1");
    int port = 3306;
    QString user = QStringLiteral("root");
    QString password;
    QString database;
};

// The LOAD DATA statement of one generated table, reading `file` from the client side.
QString loadStatement(const QString& table, const QString& file);

// Writes load.sql (for the mariadb client, --local-infile=1) beside the generated files.
void writeLoadScript(const QString& folder, const QStringList& tables);

// Loads the generated files of `folder` into an existing clinic database (schema and code tables
// in place). Refuses, before touching anything, when a generated table already holds rows,
// unless `replace` is set, which empties those tables first. The largest tables load side by
// side on connections of their own. Throws std::runtime_error with the server's text.
void load(const Server& server, const QString& folder, const QStringList& tables, bool replace,
          const std::function<void(const QString&)>& progress);

}   // namespace demo
