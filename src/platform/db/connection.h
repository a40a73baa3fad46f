#pragma once
#include "platform/db/waiter.h"
#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

typedef struct st_mysql MYSQL;

namespace db {

class Query;

// One MySQL/MariaDB connection. Statement texts go out, and result texts come back,
// in the client character set (default "tis620"). Connecting never prompts.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    // Every statement, and the connect, waited for by `waiter` (see db::Waiter).
    explicit Connection(Waiter waiter, QObject* parent = nullptr);
    ~Connection() override;

    void setServer(const QString& v) { server_ = v; }
    void setDatabase(const QString& v) { database_ = v; }
    void setUserName(const QString& v) { userName_ = v; }
    void setPassword(const QString& v) { password_ = v; }
    void setPort(int v) { port_ = v; }
    void setCharset(const QString& v);
    // Run after every connect (tests pin the server clock with "SET timestamp = ...").
    void setInitStatement(const QString& v) { initStatement_ = v; }
    // Seconds before an unreachable server gives up.
    void setConnectTimeout(int seconds) { connectTimeout_ = seconds; }
    // Seconds a statement may wait for the server's next answer (or to send) before it fails.
    void setReadTimeout(int seconds) { readTimeout_ = seconds; }
    int readTimeout() const { return readTimeout_; }
    // A PEM file of CA certificates: every session is then encrypted, and refused unless the
    // server speaks TLS with a certificate that they sign, made out to the host connected to.
    // Empty (the default): plain sessions, as the client library makes them unasked.
    void setTlsCaFile(const QString& path) { tlsCaFile_ = path; }
    QString tlsCaFile() const { return tlsCaFile_; }
    // Why the file at `path` cannot serve as the CA file (it cannot be read, is no regular file
    // or holds no PEM certificate); empty when it can. open() asks this before connecting.
    static QString tlsCaFileProblem(const QString& path);

    QString server() const { return server_; }
    QString database() const { return database_; }
    QString userName() const { return userName_; }
    QString password() const { return password_; }
    int port() const { return port_; }
    QString charset() const { return charset_; }
    QString initStatement() const { return initStatement_; }

    // Connects over TCP to the server name and port (an empty name or "localhost" is
    // 127.0.0.1), then drops ONLY_FULL_GROUP_BY from the session's sql_mode: the statements
    // group rows without aggregating every column. Throws DbError naming host and port;
    // no-op when open.
    void open();
    void close();   // closes every query on the connection; no-op when closed
    bool isOpen() const { return mysql_ != nullptr; }

    // Text <-> wire bytes in the client character set.
    QByteArray encode(const QString& text) const;
    QString decode(const char* data, qsizetype size) const;
    // A value for a literal of the statement quoted with `quote`: escaped by the client library
    // for this connection (opens the connection when needed). Returns the text between the
    // quotes, not the quotes. Under the server's NO_BACKSLASH_ESCAPES mode the only escape is a
    // doubled quote character, which this applies itself.
    QString escape(const QString& value, QChar quote = QLatin1Char('"'));

    // Runs a statement text that returns no rows (several statements allowed);
    // drains every result and raises the first error.
    void execute(const QString& sql);
    // How many columns the result of `sql` (one statement) has, as the server reads it; the
    // statement is prepared, not run. Throws DbError.
    int columnCount(const QString& sql);

    MYSQL* handle() const { return mysql_; }

    const Waiter& waiter() const { return waiter_; }
    // Stops the statement this connection is running: KILL QUERY over a short second connection
    // with the same parameters; a connection being made is given up instead. Nothing when no
    // statement runs. Throws DbError when the second connection fails. Safe from another thread
    // than the one the statement runs on.
    void killRunningStatement();
    bool isRunningStatement() const { return running_; }

    // The login methods a session without TLS may use: those that never let the password itself
    // reach the server (a challenge answered with a hash of it).
    static const char* const PlainLoginMethods;

    // "127.0.0.1:3306": where open() connects.
    QString address() const;

signals:
    void opened();
    void closed();

private:
    friend class Query;
    void attach(Query* q) { queries_.insert(q); }
    void detach(Query* q) { queries_.remove(q); }
    [[noreturn]] void raise();
    // The session was lost during a statement: the handle is dropped, and a statement the
    // client gave up on (no answer within the read timeout) is stopped on the server too.
    // Returns what to add to the error's text.
    QString dropLostSession();
    // KILL QUERY `id` over a short second connection with this one's parameters.
    void killOnServer(unsigned long id) const;
    // Runs the exchange with the server through the waiter; one statement at a time.
    void waitFor(QObject* origin, const std::function<void()>& work);
    void executeNow(const QString& sql);
    // Sends a statement text. A session the server ended while it stood idle (restarted,
    // killed, timed out) is made again first; once sent, a statement is never sent again,
    // since it may have run or been killed on purpose.
    // False on failure, with the error left on the handle for raise(). `readOnly`: the session
    // takes it read-only and one statement at a time, and stays so until a statement that is not.
    bool send(const QByteArray& bytes, bool readOnly = false);
    // A session the server ended while it stood idle is made again, before anything is sent.
    void takeUpEndedSession();
    bool setReadOnlySession(bool readOnly);
    // Gives back every named lock of the session, on a server that can (MariaDB 10.5, MySQL
    // 5.7 and later); never throws. Run after each read-only statement.
    void releaseNamedLocks();
    // True when the server has ended this idle session: it closed the socket, or left its last
    // word (the error of a kill) unread. An idle session has nothing to say.
    bool endedWhileIdle() const;
    QString hostToConnect() const;
    // Asks the client library for an encrypted, verified session on handle `m`. Throws DbError
    // naming the CA file when it cannot be used.
    void requireTls(MYSQL* m) const;
    void relaxGroupBy();

    Waiter waiter_;
    QString server_, database_, userName_, password_;
    int port_ = 3306;
    QString charset_ = QStringLiteral("tis620");
    enum class Codec { Tis620, Utf8, Latin1 } codec_ = Codec::Tis620;   // from charset_, once
    QString initStatement_;
    QString tlsCaFile_;
    int connectTimeout_ = 10;
    int readTimeout_ = 600;
    qint64 sentAt_ = 0;   // when the last statement went out (ms since epoch)
    MYSQL* mysql_ = nullptr;
    QSet<Query*> queries_;
    std::atomic<bool> running_{false};   // set and cleared by the thread that waits for it
    // What cancel (on another thread) reads while a statement runs, under stateMutex_: the
    // server's id of the session that runs it, whether a connection is being made instead,
    // and whether cancel was asked for. Cancel never touches the client handle itself: the
    // client library may free parts of it at any moment while it connects.
    mutable std::mutex stateMutex_;
    unsigned long runningThread_ = 0;
    bool connecting_ = false;
    bool cancelAsked_ = false;
    // set while a connection is made, and polled by the client library's waits on that thread
    std::atomic<bool> giveUpConnect_{false};
    bool sessionReadOnly_ = false;   // as the session was last set (a new one is not)
    bool releasesAllLocks_ = true;   // false once the server said it has no RELEASE_ALL_LOCKS
};

}   // namespace db
