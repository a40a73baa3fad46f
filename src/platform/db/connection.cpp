#include "platform/db/connection.h"
#include "platform/db/busy_cursor.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/files/safe_file.h"
#include "platform/text/tis620.h"
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <vector>
#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/socket.h>
#endif

namespace db {

Connection::Connection(QObject* parent) : QObject(parent) { }

Connection::Connection(Waiter waiter, QObject* parent) : QObject(parent), waiter_(std::move(waiter)) { }

Connection::~Connection()
{
    close();
    for (Query* q : std::as_const(queries_))
        q->connection_ = nullptr;
}

void Connection::setCharset(const QString& v)
{
    charset_ = v;
    const QString cs = v.toLower();
    codec_ = cs == QLatin1String("tis620")     ? Codec::Tis620
        : cs.startsWith(QLatin1String("utf8")) ? Codec::Utf8
                                               : Codec::Latin1;
}

QByteArray Connection::encode(const QString& text) const
{
    switch (codec_) {
    case Codec::Tis620:
        return text::tis620::encode(text);
    case Codec::Utf8:
        return text.toUtf8();
    case Codec::Latin1:
        break;
    }
    return text.toLatin1();
}

QString Connection::decode(const char* data, qsizetype size) const
{
    switch (codec_) {
    case Codec::Tis620:
        return text::tis620::decode(data, size);
    case Codec::Utf8:
        return QString::fromUtf8(data, size);
    case Codec::Latin1:
        break;
    }
    return QString::fromLatin1(data, size);
}

namespace {

bool sessionGone(unsigned int code)
{
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST;
}

// A user name or password goes out in TIS-620 when every character has a byte there (what
// the clinic's accounts were made with); otherwise in UTF-8, so nothing turns into '?'.
QByteArray credentialBytes(const QString& text)
{
    return text::tis620::canEncode(text) ? text::tis620::encode(text) : text.toUtf8();
}

// The stop flag of the connection this thread is making, while it makes it.
thread_local const std::atomic<bool>* connectGivenUp = nullptr;

#ifdef Q_OS_UNIX
// The client library's wait for its socket. While a connection is made it waits in short
// slices and ends when the connect is given up, so that ยกเลิก stops a connect without touching
// the handle, whose socket the library may close and free at any moment from the thread that
// connects. Otherwise it waits as the library would (`timeoutMs` 0: without end). Elsewhere a
// connect given up ends at its own timeout.
int waitForSocket(my_socket fd, my_bool forRead, int timeoutMs)
{
    pollfd p{fd, short(forRead ? POLLIN : POLLOUT), 0};
    const QDeadlineTimer deadline = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    for (;;) {
        if (connectGivenUp && connectGivenUp->load()) {
            errno = ECANCELED;
            return -1;
        }
        qint64 slice = deadline.isForever() ? -1 : deadline.remainingTime();
        if (connectGivenUp && (slice < 0 || slice > 100))
            slice = 100;
        const int rc = ::poll(&p, 1, int(slice));
        if (rc > 0 || (rc < 0 && errno != EINTR))
            return rc;
        if (deadline.hasExpired())
            return 0;
    }
}
#endif

}   // namespace

// mysql_clear_password and dialog (PAM) send the password as it is; sha256_password and
// caching_sha2_password, without TLS, send it encrypted with a key the server itself hands
// over, which any listener can hand over. Left: answers to a challenge.
const char* const Connection::PlainLoginMethods = "mysql_native_password,client_ed25519";

QString Connection::hostToConnect() const
{
    const QString h = server_.trimmed();
    // "localhost" would make the client library take a local socket and ignore the port
    if (h.isEmpty() || h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("127.0.0.1");
    return h;
}

QString Connection::address() const
{
    return QStringLiteral("%1:%2").arg(hostToConnect()).arg(port_);
}

void Connection::raise()
{
    const unsigned int code = mysql_ ? mysql_errno(mysql_) : 0;
    const char* text = mysql_ ? mysql_error(mysql_) : "Not connected";
    QString message = decode(text, qsizetype(qstrlen(text)));
    if (sessionGone(code)) {
        const QString givenUp = dropLostSession();
        message = givenUp.isEmpty() ? message + QStringLiteral(" (%1)").arg(address()) : givenUp;
    }
    throw DbError(message, code);
}

QString Connection::dropLostSession()
{
    // the next query connects again; results already read stay
    const unsigned long id = mysql_thread_id(mysql_);
    mysql_close(mysql_);
    mysql_ = nullptr;
    const qint64 waited = QDateTime::currentMSecsSinceEpoch() - sentAt_;
    if (readTimeout_ <= 0 || waited < qint64(readTimeout_) * 1000 - 250)
        return QString();
    QString message = QStringLiteral("The server did not answer for %1 seconds; the statement was given up (%2)")
                          .arg(readTimeout_)
                          .arg(address());
    // the server goes on with a statement whose client went away, holding its time and the
    // tables it reads, until it is told to stop
    try {
        killOnServer(id);
    } catch (const DbError& e) {
        message += QStringLiteral("; it could not be stopped on the server: %1").arg(e.message());
    }
    return message;
}

void Connection::takeUpEndedSession()
{
    open();
    if (endedWhileIdle()) {
        // nothing was sent on it: a new session takes the statement
        mysql_close(mysql_);
        mysql_ = nullptr;
        open();
    }
}

bool Connection::send(const QByteArray& bytes, bool readOnly)
{
    takeUpEndedSession();
    {
        // stopped before it went out: a KILL QUERY may have reached the server before it
        const std::lock_guard lock(stateMutex_);
        if (cancelAsked_)
            throw DbError(QStringLiteral("The statement was stopped before it was sent"), ER_QUERY_INTERRUPTED);
    }
    sentAt_ = QDateTime::currentMSecsSinceEpoch();
    return setReadOnlySession(readOnly)
        && mysql_real_query(mysql_, bytes.constData(), static_cast<unsigned long>(bytes.size())) == 0;
}

bool Connection::endedWhileIdle() const
{
#ifdef Q_OS_UNIX
    const my_socket fd = mysql_get_socket(mysql_);
    if (fd < 0)
        return true;
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n >= 0)
        return true;   // end of stream, or the server's goodbye
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
#else
    return false;
#endif
}

bool Connection::setReadOnlySession(bool readOnly)
{
    if (sessionReadOnly_ == readOnly)
        return true;
    // The server itself refuses writes (error 1792) and a second statement: a statement the
    // program did not write cannot change the clinic's data, whatever it holds.
    const char* set = readOnly ? "SET SESSION TRANSACTION READ ONLY" : "SET SESSION TRANSACTION READ WRITE";
    if (mysql_real_query(mysql_, set, static_cast<unsigned long>(qstrlen(set))) != 0)
        return false;
    if (mysql_set_server_option(mysql_, readOnly ? MYSQL_OPTION_MULTI_STATEMENTS_OFF : MYSQL_OPTION_MULTI_STATEMENTS_ON)
        != 0)
        return false;
    sessionReadOnly_ = readOnly;
    return true;
}

void Connection::releaseNamedLocks()
{
    // A check file's statement may call a stored function of the clinic's that takes a named
    // lock, or get past the reading of its text some way not foreseen: a lock left on this
    // session (which the program keeps open) would stop every audit draw until the program
    // ends. The program takes its own lock only around the statements of a draw, which hold
    // the connection from the lock to its release, so none of its own is held here.
    if (!mysql_ || !releasesAllLocks_)
        return;
    const char* release = "DO RELEASE_ALL_LOCKS()";
    if (mysql_real_query(mysql_, release, static_cast<unsigned long>(qstrlen(release))) == 0)
        return;
    if (mysql_errno(mysql_) == ER_SP_DOES_NOT_EXIST)
        releasesAllLocks_ = false;   // an older server: the statement's reading is all there is
    // otherwise the session is gone or the server busy: the next statement finds out
}

QString Connection::tlsCaFileProblem(const QString& path)
{
    QFile f;
    if (const QString reason = files::openToRead(f, path); !reason.isEmpty())
        return reason;
    constexpr qint64 EnoughForABundle = 16 * 1024 * 1024;
    if (!f.read(EnoughForABundle).contains("-----BEGIN CERTIFICATE-----"))
        return QStringLiteral("it holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)");
    return QString();
}

void Connection::requireTls(MYSQL* m) const
{
    // looked at first: the client library would wait on a named pipe for ever, and its own
    // words name neither the file nor what is wrong with it
    if (const QString reason = tlsCaFileProblem(tlsCaFile_); !reason.isEmpty())
        throw DbError(
            QStringLiteral("The CA file %1 cannot be used: %2").arg(QDir::toNativeSeparators(tlsCaFile_), reason));
    const QByteArray ca = QFile::encodeName(tlsCaFile_);
    my_bool on = 1;
    // the certificate must verify and name the host; without TLS on the server, no session
    if (mysql_optionsv(m, MYSQL_OPT_SSL_CA, ca.constData()) != 0
        || mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on) != 0
        || mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on) != 0)
        throw DbError(QStringLiteral("The client library cannot make encrypted connections"));
}

void Connection::open()
{
    if (mysql_)
        return;
    MYSQL* m = mysql_init(nullptr);
    if (!m)
        throw DbError(QStringLiteral("Out of memory"));
    if (!tlsCaFile_.isEmpty()) {
        try {
            requireTls(m);
        } catch (...) {
            mysql_close(m);
            throw;
        }
    }
    const QByteArray cs = charset_.toLatin1();
    // The server reads the user name in the handshake's character set: a name that TIS-620
    // cannot hold goes out in UTF-8 under a UTF-8 handshake, and the session's set follows.
    const bool utf8Login = codec_ == Codec::Tis620 && !text::tis620::canEncode(userName_);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, utf8Login ? "utf8mb4" : cs.constData());
    unsigned int timeout = unsigned(connectTimeout_ > 0 ? connectTimeout_ : 10);
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    if (readTimeout_ > 0) {
        unsigned int io = unsigned(readTimeout_);
        mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &io);
        mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &io);
    }
    my_bool reconnect = 0;
    mysql_optionsv(m, MYSQL_OPT_RECONNECT, &reconnect);
    unsigned int protocol = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
#ifdef Q_OS_UNIX
    mysql_optionsv(m, MARIADB_OPT_IO_WAIT, reinterpret_cast<void*>(&waitForSocket));
#endif
    // whatever login method the server asks for: the password never crosses the network as it is
    if (tlsCaFile_.isEmpty())
        mysql_optionsv(m, MARIADB_OPT_RESTRICTED_AUTH, PlainLoginMethods);

    const QByteArray host = hostToConnect().toUtf8();
    const QByteArray user = credentialBytes(userName_);
    const QByteArray pass = credentialBytes(password_);
    const QByteArray dbname = encode(database_);
    BusyCursor busy;
    if (port_ < 1 || port_ > 65535) {
        mysql_close(m);
        throw ConnectFailed(QStringLiteral("The port must be a number from 1 to 65535, not %1").arg(port_));
    }
    // made while the window waits, as a statement is: the working note and ยกเลิก show
    bool connected = false;
    bool givenUp = false;
    const auto connect = [&] {
        {
            const std::lock_guard lock(stateMutex_);
            if (cancelAsked_) {
                givenUp = true;
                return;
            }
            connecting_ = true;
            giveUpConnect_ = false;
        }
        connectGivenUp = &giveUpConnect_;
        connected = mysql_real_connect(m, host.constData(), user.constData(), pass.constData(),
                                       dbname.isEmpty() ? nullptr : dbname.constData(), unsigned(port_), nullptr,
                                       CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS)
            != nullptr;
        connectGivenUp = nullptr;
        const std::lock_guard lock(stateMutex_);
        connecting_ = false;
        givenUp = cancelAsked_;
        // what ยกเลิก stops from now on, within the statement that found its session gone
        runningThread_ = connected && !givenUp ? mysql_thread_id(m) : 0;
    };
    try {
        // a session found gone during a statement is made again within that statement's wait
        if (running_)
            connect();
        else
            waitFor(nullptr, connect);
    } catch (...) {
        mysql_close(m);
        throw;
    }
    if (givenUp) {
        mysql_close(m);
        throw ConnectFailed(QStringLiteral("The connection was given up (%1)").arg(address()), CR_CONNECTION_ERROR);
    }
    // what a refusal names: where it tried, and the CA file it checked against
    const QString where = tlsCaFile_.isEmpty()
        ? address()
        : QStringLiteral("%1, CA file %2").arg(address(), QDir::toNativeSeparators(tlsCaFile_));
    if (!connected) {
        const char* text = mysql_error(m);
        const unsigned int code = mysql_errno(m);
        QString message = decode(text, qsizetype(qstrlen(text)));
        mysql_close(m);
        // the library's own text names the method wrongly
        if (code == CR_PLUGIN_NOT_ALLOWED)
            message = QStringLiteral("The server asked for a login method that would let it read the password "
                                     "(such as mysql_clear_password, or dialog as PAM logins use); without TLS the "
                                     "program logs in only with %1, and sent nothing")
                          .arg(QString::fromLatin1(PlainLoginMethods).replace(u',', QLatin1String(" or ")));
        throw ConnectFailed(QStringLiteral("%1 (%2)").arg(message, where), code);
    }
    if (!tlsCaFile_.isEmpty() && !mysql_get_ssl_cipher(m)) {
        // never a plain session in place of the encrypted one asked for: the client library
        // itself refuses a server without TLS only while it checks the certificate's name
        mysql_close(m);
        throw ConnectFailed(QStringLiteral("The server did not encrypt the session (%1)").arg(where),
                            CR_SSL_CONNECTION_ERROR);
    }
    mysql_ = m;
    sessionReadOnly_ = false;
    releasesAllLocks_ = true;   // perhaps another server than before
    sentAt_ = QDateTime::currentMSecsSinceEpoch();
    try {
        if (utf8Login && mysql_set_character_set(mysql_, cs.constData()) != 0)
            raise();
        relaxGroupBy();
        if (!initStatement_.isEmpty())
            executeNow(initStatement_);
    } catch (...) {
        if (mysql_)
            mysql_close(mysql_);
        mysql_ = nullptr;
        throw;
    }
    emit opened();
}

void Connection::relaxGroupBy()
{
    const char* read = "SELECT @@SESSION.sql_mode";
    if (mysql_real_query(mysql_, read, static_cast<unsigned long>(qstrlen(read))) != 0)
        raise();
    MYSQL_RES* res = mysql_store_result(mysql_);
    if (!res)
        raise();
    QByteArray mode;
    if (MYSQL_ROW row = mysql_fetch_row(res))
        mode = QByteArray(row[0] ? row[0] : "");
    mysql_free_result(res);
    QList<QByteArray> kept;
    bool dropped = false;
    for (const QByteArray& flag : mode.split(',')) {
        if (flag.trimmed().compare("ONLY_FULL_GROUP_BY", Qt::CaseInsensitive) == 0)
            dropped = true;
        else if (!flag.isEmpty())
            kept << flag;
    }
    if (!dropped)
        return;
    // the flags are the server's own names (letters and underscores), so quoting is enough
    const QByteArray set = "SET SESSION sql_mode = '" + kept.join(',') + "'";
    if (mysql_real_query(mysql_, set.constData(), static_cast<unsigned long>(set.size())) != 0)
        raise();
}

void Connection::close()
{
    if (!mysql_)
        return;
    const auto queries = queries_;
    for (Query* q : queries)
        q->closeSilently();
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
    const unsigned long n =
        mysql_real_escape_string(mysql_, buf.data(), raw.constData(), static_cast<unsigned long>(raw.size()));
    return decode(buf.data(), qsizetype(n));
}

void Connection::waitFor(QObject* origin, const std::function<void()>& work)
{
    // a second statement while one runs would share the client handle between two threads
    if (running_)
        throw DbError(QStringLiteral("The connection is still running another statement"));
    running_ = true;
    {
        const std::lock_guard lock(stateMutex_);
        runningThread_ = mysql_ ? mysql_thread_id(mysql_) : 0;
        cancelAsked_ = false;
    }
    struct Done {
        Connection* c;
        ~Done()
        {
            c->running_ = false;
            const std::lock_guard lock(c->stateMutex_);
            c->runningThread_ = 0;
        }
    } done{this};
    if (waiter_)
        waiter_(*this, origin, work);
    else
        work();
}

void Connection::killRunningStatement()
{
    if (!running_)
        return;
    unsigned long id = 0;
    {
        const std::lock_guard lock(stateMutex_);
        cancelAsked_ = true;
        if (connecting_) {
            // the thread that connects sees it within a tenth of a second and gives up
            giveUpConnect_ = true;
            return;
        }
        id = runningThread_;
    }
    if (id != 0)
        killOnServer(id);
}

void Connection::killOnServer(unsigned long id) const
{
    // its connect is waited for as this connection's statements are
    Connection killer(waiter_);
    killer.setServer(server_);
    killer.setPort(port_);
    killer.setUserName(userName_);
    killer.setPassword(password_);
    killer.setDatabase(database_);
    killer.setCharset(charset_);
    killer.setTlsCaFile(tlsCaFile_);
    killer.setConnectTimeout(5);
    killer.setReadTimeout(10);
    killer.open();
    try {
        killer.executeNow(QStringLiteral("KILL QUERY %1").arg(id));
    } catch (const DbError& e) {
        // the statement ended by itself in the meantime
        if (e.code() != ER_NO_SUCH_THREAD)
            throw;
    }
}

void Connection::execute(const QString& sql)
{
    open();
    waitFor(nullptr, [this, &sql] { executeNow(sql); });
}

int Connection::columnCount(const QString& sql)
{
    open();
    int columns = 0;
    waitFor(nullptr, [&] {
        takeUpEndedSession();
        MYSQL_STMT* st = mysql_stmt_init(mysql_);
        if (!st)
            raise();
        const QByteArray bytes = encode(sql);
        sentAt_ = QDateTime::currentMSecsSinceEpoch();
        if (mysql_stmt_prepare(st, bytes.constData(), static_cast<unsigned long>(bytes.size())) != 0) {
            const char* text = mysql_stmt_error(st);
            const unsigned int code = mysql_stmt_errno(st);
            QString message = decode(text, qsizetype(qstrlen(text)));
            mysql_stmt_close(st);
            if (sessionGone(code)) {
                const QString givenUp = dropLostSession();
                message = givenUp.isEmpty() ? message + QStringLiteral(" (%1)").arg(address()) : givenUp;
            }
            throw DbError(message, code);
        }
        columns = int(mysql_stmt_field_count(st));
        mysql_stmt_close(st);
    });
    return columns;
}

void Connection::executeNow(const QString& sql)
{
    if (!send(encode(sql)))
        raise();
    for (;;) {
        if (MYSQL_RES* res = mysql_store_result(mysql_))
            mysql_free_result(res);
        else if (mysql_field_count(mysql_) != 0)
            raise();
        const int status = mysql_next_result(mysql_);
        if (status == -1)
            break;
        if (status > 0)
            raise();
    }
}

}   // namespace db
