#pragma once
#include <QString>
#include <QStringList>

namespace db {

class Connection;

// Puts each named parameter's value, escaped by the connection's client library, in place of
// its name; the statement text already has the quotes around each name. One pass over the text,
// so a value that happens to contain another parameter's name stays a value. Throws
// std::invalid_argument when names and values differ in number.
QString bindParameters(Connection& connection, const QString& text, const QStringList& names,
                       const QStringList& values);

}   // namespace db
