#pragma once
// The SQLite file under the store: an open handle and its prepared statements, every failure a
// StoreError naming the file. Only the SQLite store includes it.
#include "history/history.h"
#include "platform/files/safe_file.h"
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace history::sqlite {

// Two programs may write at once (the overview and a nightly --summary): the second waits.
constexpr int BusyWaitMs = 10000;

// One open file; every failure throws StoreError naming the file and SQLite's reason.
class Database {
public:
    Database(const QString& path, bool write) : path_(path)
    {
        // Reading opens for writing too, never creating: a journal left by a writer that was
        // stopped half-way is rolled back then, which a read-only handle refuses to do. A file
        // the user may not write is opened read-only all the same.
        const int flags = write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE;
        if (write)
            createOwnerOnly(path);
        const int rc =
            sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // a file that did not open still leaves a handle to close
            const StoreError error = failure(write);
            sqlite3_close_v2(db_);
            throw error;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, BusyWaitMs);
    }
    ~Database() { sqlite3_close_v2(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    [[noreturn]] void fail(bool write) const { throw failure(write); }

    // The store holds personal data: a new file is readable by its owner alone, whatever the
    // umask, and SQLite gives its journals the file's mode. A file that cannot be made is left
    // for SQLite to report.
    static void createOwnerOnly(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }

    StoreError failure(bool write) const
    {
        QString reason = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        // "disk I/O error" says little: the system's own reason goes with it ("File too large")
        const int code = db_ ? sqlite3_errcode(db_) & 0xff : SQLITE_NOMEM;
        if (code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN) {
            int err = sqlite3_system_errno(db_);
            // SQLite's own calls after the failure (putting the pages back) may have hidden it
            if (err == 0 && sqlite3_file_control(db_, "main", SQLITE_FCNTL_LAST_ERRNO, &err) != SQLITE_OK)
                err = 0;
            if (err != 0)
                reason += QStringLiteral(" (%1)").arg(files::systemReason(err));
        }
        return StoreError(QStringLiteral("the history store %1 could not be %2: %3")
                              .arg(QDir::toNativeSeparators(path_),
                                   write ? QStringLiteral("written") : QStringLiteral("read"), reason));
    }

    void exec(const QString& sql, bool write)
    {
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(write);
    }

    sqlite3* handle() const { return db_; }

private:
    QString path_;
    sqlite3* db_ = nullptr;
};

// A prepared statement, finalized when it goes.
class Statement {
public:
    Statement(Database& db, const QString& sql, bool write) : db_(db), write_(write)
    {
        if (sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &stmt_, nullptr) != SQLITE_OK)
            db.fail(write);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int at, const QString& text)
    {
        const QByteArray b = text.toUtf8();
        check(sqlite3_bind_text(stmt_, at, b.constData(), int(b.size()), SQLITE_TRANSIENT));
    }
    void bindNull(int at) { check(sqlite3_bind_null(stmt_, at)); }
    void bind(int at, qint64 v) { check(sqlite3_bind_int64(stmt_, at, v)); }
    void bind(int at, double v) { check(sqlite3_bind_double(stmt_, at, v)); }

    // True while there is a row.
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            db_.fail(write_);
        return false;
    }
    void reset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    int changes() const { return sqlite3_changes(sqlite3_db_handle(stmt_)); }
    QString text(int column) const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(stmt_, column)) : QString();
    }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    qint64 integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    double real(int column) const { return sqlite3_column_double(stmt_, column); }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            db_.fail(write_);
    }
    Database& db_;
    bool write_;
    sqlite3_stmt* stmt_ = nullptr;
};

}   // namespace history::sqlite
