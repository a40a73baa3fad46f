#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/tis620.h"
#include <mysql.h>
#include <errmsg.h>
#include <vector>

namespace db {

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection()
{
    close();
    for (Query* q : std::as_const(queries_)) q->connection_ = nullptr;
}

void Connection::setCharset(const QString& v)
{
    charset_ = v;
    const QString cs = v.toLower();
    codec_ = cs == QLatin1String("tis620") ? Codec::Tis620
             : cs.startsWith(QLatin1String("utf8")) ? Codec::Utf8
                                                    : Codec::Latin1;
}

QByteArray Connection::encode(const QString& text) const
{
    switch (codec_) {
    case Codec::Tis620: return tis620::encode(text);
    case Codec::Utf8: return text.toUtf8();
    case Codec::Latin1: break;
    }
    return text.toLatin1();
}

QString Connection::decode(const char* data, qsizetype size) const
{
    switch (codec_) {
    case Codec::Tis620: return tis620::decode(data, size);
    case Codec::Utf8: return QString::fromUtf8(data, size);
    case Codec::Latin1: break;
    }
    return QString::fromLatin1(data, size);
}

void Connection::raise()
{
    const unsigned int code = mysql_ ? mysql_errno(mysql_) : 0;
    const char* text = mysql_ ? mysql_error(mysql_) : "Not connected";
    QString message = decode(text, qsizetype(qstrlen(text)));
    if (code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST) {
        // The session is gone: the next query connects again. Results already read stay.
        mysql_close(mysql_);
        mysql_ = nullptr;
    }
    throw DbError(message, code);
}

void Connection::open()
{
    if (mysql_) return;
    MYSQL* m = mysql_init(nullptr);
    if (!m) throw DbError(QStringLiteral("Out of memory"));
    const QByteArray cs = charset_.toLatin1();
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, cs.constData());
    unsigned int timeout = unsigned(connectTimeout_ > 0 ? connectTimeout_ : 5);
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    my_bool reconnect = 0;
    mysql_optionsv(m, MYSQL_OPT_RECONNECT, &reconnect);

    const QByteArray host = encode(server_);
    const QByteArray user = encode(userName_);
    const QByteArray pass = encode(password_);
    const QByteArray dbname = encode(database_);
    // An empty server name means this machine, as the client library reads it.
    if (!mysql_real_connect(m, host.isEmpty() ? nullptr : host.constData(), user.constData(),
                            pass.constData(), dbname.isEmpty() ? nullptr : dbname.constData(),
                            unsigned(port_), nullptr,
                            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS)) {
        const char* text = mysql_error(m);
        const unsigned int code = mysql_errno(m);
        QString message = decode(text, qsizetype(qstrlen(text)));
        mysql_close(m);
        throw DbError(message, code);
    }
    mysql_ = m;
    if (!initStatement_.isEmpty()) {
        try {
            execute(initStatement_);
        } catch (...) {
            mysql_close(mysql_);
            mysql_ = nullptr;
            throw;
        }
    }
    emit opened();
}

void Connection::close()
{
    if (!mysql_) return;
    const auto queries = queries_;
    for (Query* q : queries) q->closeSilently();
    mysql_close(mysql_);
    mysql_ = nullptr;
    emit closed();
}

QString Connection::escape(const QString& value, QChar quote)
{
    open();
    if (mysql_->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) {
        QString out = value;
        return out.replace(quote, QString(2, quote));
    }
    const QByteArray raw = encode(value);
    std::vector<char> buf(size_t(raw.size()) * 2 + 1);
    const unsigned long n = mysql_real_escape_string(mysql_, buf.data(), raw.constData(),
                                                     static_cast<unsigned long>(raw.size()));
    return decode(buf.data(), qsizetype(n));
}

void Connection::execute(const QString& sql)
{
    open();
    const QByteArray bytes = encode(sql);
    if (mysql_real_query(mysql_, bytes.constData(), static_cast<unsigned long>(bytes.size())) != 0)
        raise();
    for (;;) {
        if (MYSQL_RES* res = mysql_store_result(mysql_))
            mysql_free_result(res);
        else if (mysql_field_count(mysql_) != 0)
            raise();
        const int status = mysql_next_result(mysql_);
        if (status == -1) break;
        if (status > 0) raise();
    }
}

} // namespace db
