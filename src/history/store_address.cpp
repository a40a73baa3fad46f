#include "history/store_address.h"
#include "history/history.h"
#include <QDir>
#include <QUrl>

namespace history {

namespace {
const QString ServerScheme = QStringLiteral("mysql://");

// Meant as a server, not a file: a scheme of any kind, or mysql: however it goes on. A file
// name holds neither, so a mistyped server address is never taken for a file.
bool looksLikeServer(const QString& t)
{
    return t.startsWith(QLatin1String("mysql:"), Qt::CaseInsensitive) || t.contains(QLatin1String("://"));
}

[[noreturn]] void wrong(const QString& text, const QString& why)
{
    throw StoreError(QStringLiteral("the history store %1 cannot be used: %2").arg(shownAddress(text), why));
}
}   // namespace

QString shownAddress(const QString& text)
{
    if (!looksLikeServer(text.trimmed()))
        return text;
    // what follows the scheme's colon (and its slashes)
    const qsizetype scheme = text.indexOf(QLatin1Char(':'));
    qsizetype from = scheme + 1;
    while (from < text.size() && text[from] == QLatin1Char('/') && from - scheme <= 2)
        ++from;
    const qsizetype colon = text.indexOf(QLatin1Char(':'), from);
    if (colon < 0)
        return text;
    // user:password@host, however mistyped around it: the password part goes
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at > colon)
        return text.left(colon + 1) + QStringLiteral("***") + text.mid(at);
    if (at >= 0)
        return text;   // the colon is the host's port
    // no @: a colon that starts no port may still be followed by a password
    qsizetype end = colon + 1;
    while (end < text.size() && text[end].isDigit())
        ++end;
    const bool port = end > colon + 1 && (end == text.size() || text[end] == QLatin1Char('/'));
    return port ? text : text.left(colon + 1) + QStringLiteral("***");
}

QString StoreAddress::text() const
{
    if (kind == Kind::File)
        return QDir::toNativeSeparators(file);
    QString host = server;
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');   // an IPv6 address
    return QStringLiteral("mysql://%1@%2:%3/%4")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(userName)), host)
        .arg(port)
        .arg(database);
}

StoreAddress parseStoreAddress(const QString& text, const QString& baseFolder)
{
    StoreAddress a;
    const QString t = text.trimmed();
    if (t.isEmpty())
        wrong(text, QStringLiteral("give an SQLite file or mysql://USER@HOST:PORT/DATABASE"));
    if (!t.startsWith(ServerScheme, Qt::CaseInsensitive)) {
        if (looksLikeServer(t))
            wrong(text, QStringLiteral("it is no file name, and a server is written mysql://USER@HOST:PORT/DATABASE"));
        a.file = QDir::cleanPath(QDir(baseFolder).absoluteFilePath(t));
        if (t.endsWith(QLatin1Char('/')) || t.endsWith(QLatin1Char('\\')))
            wrong(text, QStringLiteral("it names a folder, not a file"));
        return a;
    }
    const QUrl url(t, QUrl::StrictMode);
    const QString usage = QStringLiteral("write mysql://USER@HOST:PORT/DATABASE");
    if (!url.isValid())
        wrong(text, usage);
    if (!url.password().isEmpty())
        wrong(text,
              QStringLiteral("a password does not go in the address; give it in a password file "
                             "(--history-password-file, or password-file in [history])"));
    a.kind = StoreAddress::Kind::Server;
    a.userName = url.userName(QUrl::FullyDecoded);
    a.server = url.host(QUrl::FullyDecoded);
    a.port = url.port(3306);
    a.database = url.path(QUrl::FullyDecoded).mid(1);
    if (a.userName.isEmpty() || a.server.isEmpty() || a.database.isEmpty() || a.database.contains(QLatin1Char('/'))
        || url.hasQuery() || url.hasFragment())
        wrong(text, usage);
    if (a.port < 1 || a.port > 65535)
        wrong(text, QStringLiteral("the port must be a number from 1 to 65535"));
    return a;
}

}   // namespace history
