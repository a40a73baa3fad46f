#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <vector>

#include <memory>

namespace db {

class Connection;

// A statement on a connection, and the Qt model of its whole result.
// Values keep their types: qlonglong, double, QDate, QTime, QDateTime, QString; NULL is an
// invalid QVariant. A zero date ("0000-00-00") or an out-of-range time stays as its text.
// Rows are read as the server sends them and packed into large blocks, each field as a
// length then its bytes, and decoded when asked for: the model costs little more than the
// result's own bytes (the client library's buffered result would add a pointer and a length
// for every field).
class Query : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class FieldType { Integer, Decimal, Date, Time, DateTime, Text, Other };

    explicit Query(Connection* connection, QObject* parent = nullptr);
    ~Query() override;

    Connection* connection() const { return connection_; }
    void setConnection(Connection* c);

    void setSql(const QString& sql);   // closes the query
    QString sql() const { return sql_; }
    // The text runs in a read-only session that takes one statement: the server refuses
    // anything that would write.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }

    void open();   // connects first when needed; runs the text; keeps the whole result
    void execute();   // runs a text of one or more statements, drains every result
    void close();   // empties the model
    bool isOpen() const { return open_; }

    int recordCount() const { return open_ ? rowCount_ : 0; }
    // The bytes of the rows as kept: about what the server sent for them.
    qint64 resultBytes() const { return open_ ? qint64(resultBytes_) : 0; }
    // For a reader that takes each row once, in order (an export): the blocks that hold only
    // rows before `row` are given back. Those rows read as NULL from then on.
    void releaseRowsBefore(int row);
    int fieldCount() const { return int(fieldNames_.size()); }
    const QStringList& fieldNames() const { return fieldNames_; }
    int fieldIndex(const QString& name) const;   // first column of that name, case-insensitive; -1
    FieldType fieldType(int column) const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& field) const;
    // The row as kept, every field packed: the same bytes are the same values, so a reader can
    // tell a changed row without making its text. Empty for a row given back.
    QByteArrayView rowBytes(int row) const;

    // QAbstractItemModel: DisplayRole gives display text (dates yyyy-mm-dd, times hh:mm:ss,
    // NULL empty), EditRole the typed value; headerData gives the field names.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

signals:
    void opened();
    void closedQuery();

private:
    friend class Connection;
    friend class RowCursor;
    void closeSilently();
    void release();
    // Sends the text and reads the result into the blocks (any thread; touches no model state).
    void fetch(QStringList& names, std::vector<FieldType>& types);
    char* reserve(size_t bytes);
    // the bytes of a field; false for NULL
    bool cell(int row, int column, const char** data, unsigned* length) const;

    Connection* connection_;
    QString sql_;
    bool readOnly_ = false;
    bool open_ = false;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<int> blockFirstRow_;   // the first row each block holds
    size_t releasedBlocks_ = 0;
    int firstKeptRow_ = 0;
    size_t blockSize_ = 0;
    char* free_ = nullptr;   // unused part of the last block
    char* freeEnd_ = nullptr;
    std::vector<const char*> rows_;   // where each row starts
    int rowCount_ = 0;
    size_t resultBytes_ = 0;
    QStringList fieldNames_;
    std::vector<FieldType> fieldTypes_;
};

}   // namespace db
