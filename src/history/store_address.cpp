#include "history/store_address.h"
#include "history/history.h"
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace history {

namespace {
const QString ServerScheme = QStringLiteral("mysql://");

[[noreturn]] void wrong(const QString& text, const QString& why)
{
    throw StoreError(QStringLiteral("the history store %1 cannot be used: %2").arg(shownAddress(text), why));
}
}   // namespace

QString shownAddress(const QString& text)
{
    // mysql://user:password@host: the password part goes
    static const QRegularExpression password(QStringLiteral("^(\\s*mysql://[^:@/]*):.*@"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString shown = text;
    return shown.replace(password, QStringLiteral("\\1:***@"));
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
