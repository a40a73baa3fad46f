/*
 * Runs a statement on its Connection and serves the first result that has columns as a Qt table
 * model. fetch() streams rows from the client library and packs each row into growing memory
 * blocks, with rows_ holding a pointer to each row's start. cell(), value() and data() unpack
 * fields only when asked. open() does the server exchange through the connection's waiter and only
 * then resets the model with the new names and types. releaseRowsBefore() frees whole blocks
 * behind a reader, and rows in freed blocks then read as NULL.
 */
#include "platform/db/query.h"
#include "platform/db/busy_cursor.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/packed_field_p.h"
#include "platform/db/row_cursor.h"
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <mysql.h>

namespace db {
namespace {

// Maps the client library's column type to Query's coarse kind; any type not listed here becomes
// Other, which data() decodes as text like Text.
Query::FieldType typeOf(const MYSQL_FIELD& f)
{
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        return Query::FieldType::Integer;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return Query::FieldType::Decimal;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return Query::FieldType::Date;
    case MYSQL_TYPE_TIME:
        return Query::FieldType::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return Query::FieldType::DateTime;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_NULL:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        return Query::FieldType::Text;
    default:
        return Query::FieldType::Other;
    }
}

// A packed field: its length plus one as a base-128 number (0 for NULL), then its bytes.
size_t packedSize(unsigned long n)
{
    // Counts the 7-bit groups that n+1 needs. For example, n=200 gives v=201, which is 0x80 or
    // more, so k=2 and the total is 202 bytes. A NULL is sized with n=0, giving the single byte
    // that pack() writes.
    size_t k = 1;
    for (unsigned long v = n + 1; v >= 0x80; v >>= 7)
        ++k;
    return k + n;
}

char* pack(char* out, const char* data, unsigned long n)
{
    // NULL is stored as 0 while an empty string is stored as 1, so the two stay distinct. Low
    // groups come first, and the high bit marks that another group follows, which is the order
    // unpackField reads.
    unsigned long v = data ? n + 1 : 0;
    while (v >= 0x80) {
        *out++ = char(0x80 | (v & 0x7f));
        v >>= 7;
    }
    *out++ = char(v);
    if (!data)
        return out;
    memcpy(out, data, n);
    return out + n;
}

// Blocks grow from 64 KiB to 4 MiB: small results stay small, large ones waste little.
constexpr size_t firstBlock = size_t(64) << 10;
// Each new block doubles the last one's size, from 64 KiB up to this cap, and later blocks stay at
// the cap.
constexpr size_t largestBlock = size_t(4) << 20;

}   // namespace

// Registering with the connection lets it close this query when the connection closes.
Query::Query(Connection* connection, QObject* parent) : QAbstractTableModel(parent), connection_(connection)
{
    if (connection_)
        connection_->attach(this);
}

Query::~Query()
{
    release();
    if (connection_)
        connection_->detach(this);
}

void Query::setConnection(Connection* c)
{
    if (c == connection_)
        return;
    // The old result is dropped and views are reset before the query moves to the other
    // connection.
    close();
    if (connection_)
        connection_->detach(this);
    connection_ = c;
    if (connection_)
        connection_->attach(this);
}

void Query::setSql(const QString& sql)
{
    close();
    sql_ = sql;
}

// Frees the rows and field lists without any model signal, so callers either wrap it in a reset or
// run it from the destructor.
void Query::release()
{
    blocks_.clear();
    blocks_.shrink_to_fit();
    blockFirstRow_.clear();
    releasedBlocks_ = 0;
    firstKeptRow_ = 0;
    blockSize_ = 0;
    free_ = freeEnd_ = nullptr;
    rows_.clear();
    rows_.shrink_to_fit();
    rowCount_ = 0;
    resultBytes_ = 0;
    fieldNames_.clear();
    fieldTypes_.clear();
}

void Query::closeSilently()
{
    // A query that is already closed and empty emits no reset and no closedQuery.
    if (!open_ && rows_.empty() && fieldNames_.isEmpty())
        return;
    beginResetModel();
    release();
    open_ = false;
    endResetModel();
    emit closedQuery();
}

void Query::close()
{
    closeSilently();
}

void Query::open()
{
    if (!connection_)
        throw DbError(QStringLiteral("The query has no connection"));
    // Closing first means a failing open leaves the query closed with no rows shown.
    close();
    BusyCursor busy;
    connection_->open();
    QStringList names;
    std::vector<FieldType> types;
    // the exchange with the server; the model changes only after it, on this thread
    connection_->waitFor(this, [this, &names, &types] { fetch(names, types); });

    // rowCount_ and open_ gate every read, so views see the fetched rows only from this reset on.
    beginResetModel();
    fieldNames_ = names;
    fieldTypes_ = std::move(types);
    rowCount_ = int(rows_.size());
    open_ = true;
    endResetModel();
    emit opened();
}

void Query::fetch(QStringList& names, std::vector<FieldType>& types)
{
    // With readOnly_ set, the session is made read-only before the statement goes out; raise()
    // throws the error left on the handle.
    if (!connection_->send(connection_->encode(sql_), readOnly_))
        connection_->raise();
    // what a read-only statement (a check file's) locked by name is given back once it ended,
    // read or failed
    struct ReleaseAfter {
        // Its destructor runs whether fetch returns or throws, so the named locks are given back
        // either way.
        Connection* c;
        bool readOnly;
        ~ReleaseAfter()
        {
            if (readOnly)
                c->releaseNamedLocks();
        }
    } releaseAfter{connection_, readOnly_};
    MYSQL* m = connection_->handle();

    // Rows are taken as they arrive (no buffered copy in the client library); of several
    // results the first with columns is kept and the others are read and dropped.
    struct Result {
        MYSQL_RES* res = nullptr;
        ~Result()
        {
            if (res)
                mysql_free_result(res);
        }
    };
    // Only the first result that has columns is stored.
    bool kept = false;
    try {
        for (;;) {
            Result r;
            r.res = mysql_use_result(m);
            // A null result with a nonzero field count is a failure. A null result with zero
            // fields comes from a statement without rows and is passed over.
            if (!r.res && mysql_field_count(m) != 0)
                connection_->raise();
            if (r.res && !kept) {
                kept = true;
                const unsigned nf = mysql_num_fields(r.res);
                const MYSQL_FIELD* fields = mysql_fetch_fields(r.res);
                for (unsigned i = 0; i < nf; ++i) {
                    names << connection_->decode(fields[i].name, qsizetype(fields[i].name_length));
                    types.push_back(typeOf(fields[i]));
                }
                // Each row is sized first and reserved whole, so all its fields sit in one block.
                // For example, fields "ab" and NULL need 1+2 and 1, so 4 bytes.
                while (MYSQL_ROW row = mysql_fetch_row(r.res)) {
                    const unsigned long* len = mysql_fetch_lengths(r.res);
                    size_t size = 0;
                    for (unsigned i = 0; i < nf; ++i)
                        size += packedSize(row[i] ? len[i] : 0);
                    char* out = reserve(size);
                    rows_.push_back(out);
                    resultBytes_ += size;
                    for (unsigned i = 0; i < nf; ++i)
                        out = pack(out, row[i], len[i]);
                    free_ = out;
                }
            } else if (r.res) {
                // A later result is read to its end so the next one can be reached.
                while (mysql_fetch_row(r.res)) {
                }
            }
            if (r.res) {
                // after the last row (or a failure) the result no longer holds the connection
                mysql_free_result(r.res);
                r.res = nullptr;
                // mysql_fetch_row gives null both at the end and on a failure, so the error is
                // checked here.
                if (mysql_errno(m) != 0)
                    connection_->raise();
            }
            // mysql_next_result returns -1 when there are no more results, 0 when another follows,
            // and more than 0 on a failure.
            const int status = mysql_next_result(m);
            if (status == -1)
                break;
            if (status > 0)
                connection_->raise();
        }
    } catch (...) {
        // the rows read so far; names and types are the caller's
        blocks_.clear();
        blockFirstRow_.clear();
        rows_.clear();
        resultBytes_ = 0;
        blockSize_ = 0;
        free_ = freeEnd_ = nullptr;
        throw;
    }
}

char* Query::reserve(size_t bytes)
{
    // When the row does not fit, the space left in the current block is abandoned. A row larger
    // than the block size gets a block of its own size; for example, a 100 KiB row after none gets
    // 100 KiB while blockSize_ stays 64 KiB.
    if (size_t(freeEnd_ - free_) >= bytes)
        return free_;
    blockSize_ = blockSize_ ? std::min(blockSize_ * 2, largestBlock) : firstBlock;
    const size_t size = std::max(blockSize_, bytes);
    blocks_.emplace_back(new char[size]);
    // Records the index of the first row this block will hold.
    blockFirstRow_.push_back(int(rows_.size()));
    free_ = blocks_.back().get();
    freeEnd_ = free_ + size;
    return free_;
}

void Query::releaseRowsBefore(int row)
{
    // the last block stays: rows are still being read from it
    while (releasedBlocks_ + 1 < blocks_.size() && blockFirstRow_[releasedBlocks_ + 1] <= row) {
        // A block is freed only when the next block starts at or before `row`, so every row in the
        // freed block lies before `row`.
        blocks_[releasedBlocks_].reset();
        ++releasedBlocks_;
        firstKeptRow_ = blockFirstRow_[releasedBlocks_];
    }
}

bool Query::cell(int row, int column, const char** data, unsigned* length) const
{
    // Rows in freed blocks read as NULL, since their memory is gone.
    if (row < firstKeptRow_) {
        *data = nullptr;
        *length = 0;
        return false;
    }
    const char* p = rows_[size_t(row)];
    // Fields are walked in order, so reading column 3 first unpacks the three fields before it.
    for (int i = 0; i < column; ++i)
        p = unpackField(p, data, length);
    unpackField(p, data, length);
    // Returns false for NULL.
    return *data != nullptr;
}

QByteArrayView Query::rowBytes(int row) const
{
    // Returns the packed span of the whole row, finding its end by unpacking every field.
    if (!open_ || row < firstKeptRow_ || row >= rowCount_)
        return {};
    const char* start = rows_[size_t(row)];
    const char* p = start;
    const char* data;
    unsigned length;
    for (size_t i = 0; i < fieldTypes_.size(); ++i)
        p = unpackField(p, &data, &length);
    return QByteArrayView(start, p - start);
}

// Runs sql_ without keeping rows, so the query stays closed afterwards.
void Query::execute()
{
    if (!connection_)
        throw DbError(QStringLiteral("The query has no connection"));
    close();
    BusyCursor busy;
    connection_->open();
    connection_->waitFor(this, [this] { connection_->executeNow(sql_); });
}

int Query::fieldIndex(const QString& name) const
{
    // The match ignores case and the first match wins; the result is -1 when no field matches.
    for (int i = 0; i < fieldNames_.size(); ++i)
        if (fieldNames_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Query::FieldType Query::fieldType(int column) const
{
    return column >= 0 && size_t(column) < fieldTypes_.size() ? fieldTypes_[size_t(column)] : FieldType::Other;
}

QVariant Query::value(int row, int column) const
{
    // Out-of-range positions, NULL fields and freed rows all give an invalid QVariant.
    if (!open_ || row < 0 || row >= rowCount_ || column < 0 || column >= fieldNames_.size())
        return {};
    const char* s = nullptr;
    unsigned len = 0;
    if (!cell(row, column, &s, &len))
        return {};
    return fieldValue(fieldTypes_[size_t(column)], s, len, connection_);
}

QVariant Query::value(int row, const QString& field) const
{
    return value(row, fieldIndex(field));
}

int Query::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : recordCount();
}

int Query::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fieldNames_.size());
}

QVariant Query::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // EditRole gives the typed value, DisplayRole gives text, and every other role gives nothing.
    if (role == Qt::EditRole)
        return value(index.row(), index.column());
    if (role != Qt::DisplayRole)
        return {};
    const int row = index.row(), column = index.column();
    if (!open_ || row < 0 || row >= rowCount_ || column < 0 || column >= fieldNames_.size())
        return {};
    const char* s = nullptr;
    unsigned len = 0;
    // Unlike value(), NULL fields and freed rows display as an empty string.
    if (!cell(row, column, &s, &len))
        return QString();
    // The server already writes dates as yyyy-mm-dd and times as hh:mm:ss.
    if (fieldTypes_[size_t(column)] == FieldType::Text || fieldTypes_[size_t(column)] == FieldType::Other)
        return connection_ ? connection_->decode(s, len) : QString::fromLatin1(s, len);
    // Numbers, dates and times are decoded as Latin-1; only Text and Other pass through the client
    // character set.
    return QString::fromLatin1(s, len);
}

QVariant Query::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return section >= 0 && section < fieldNames_.size() ? QVariant(fieldNames_[section]) : QVariant();
    // The vertical header shows row numbers counted from 1.
    return section + 1;
}

}   // namespace db
