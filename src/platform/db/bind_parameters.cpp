/*
 * Replaces named parameters in statement text with their values escaped by the connection, in one
 * regular-expression pass. The names form an alternation, longest first, and each match is looked
 * up in names to pick its escaped value.
 */
#include "platform/db/bind_parameters.h"
#include "platform/db/connection.h"
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace db {

QString bindParameters(Connection& connection, const QString& text, const QStringList& names, const QStringList& values)
{
    if (names.size() != values.size())
        throw std::invalid_argument("bindParameters: one value per parameter name");
    // With no names the text comes back unchanged and the connection's escape is never called.
    if (names.isEmpty())
        return text;
    QStringList alternatives;
    for (const QString& n : names)
        alternatives << QRegularExpression::escape(n);
    // longest names first, so ":date" never takes the front of ":datefrom"
    std::sort(alternatives.begin(), alternatives.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QRegularExpression re(alternatives.join(QLatin1Char('|')));

    QStringList escaped;
    for (const QString& v : values)
        escaped << connection.escape(v, QLatin1Char('"'));

    QString out;
    qsizetype from = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        // indexOf returns the first equal name, so a name given twice always takes its first
        // value.
        out += escaped.at(names.indexOf(m.captured()));
        from = m.capturedEnd();
    }
    // Text after the last match, or all of it when nothing matched, is copied as it is.
    out += QStringView(text).mid(from);
    return out;
}

}   // namespace db
