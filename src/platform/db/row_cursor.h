#pragma once
#include "platform/db/query.h"
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <vector>

namespace db {

class Connection;

// The typed value of a field's bytes as the server sent them, as Query::value gives it.
QVariant fieldValue(Query::FieldType type, const char* data, unsigned length, const Connection* connection);

// The text of a field's bytes as db::valueText writes its typed value (fieldValue), made
// without building the value where the server's text already is that text. `isText` tells
// whether the value is text (a text field, or a number or date the server wrote otherwise).
QString fieldText(Query::FieldType type, const char* data, unsigned length, const Connection* connection,
                  bool* isText = nullptr);

// The field's bytes when they already are the text fieldText gives (a number the server wrote
// as QString::number would, a valid date, time or date-time), so that they can be written as
// they are; a null view otherwise, and for NULL.
QByteArrayView shownBytes(Query::FieldType type, const char* data, unsigned length);

// Walks an open query's rows straight from its packed blocks, each row's fields unpacked
// once, for readers that take every row in order (an export) and need no model.
class RowCursor {
public:
    explicit RowCursor(const Query& query);

    int rowCount() const { return query_.recordCount(); }
    int fieldCount() const { return int(data_.size()); }
    void read(int row);   // the fields below are of this row until the next read

    bool isNull(int column) const { return data_[size_t(column)] == nullptr; }
    QByteArrayView bytes(int column) const { return {data_[size_t(column)], qsizetype(length_[size_t(column)])}; }
    QByteArrayView shownBytes(int column) const
    {
        return db::shownBytes(type(column), data_[size_t(column)], length_[size_t(column)]);
    }
    Query::FieldType type(int column) const { return query_.fieldTypes_[size_t(column)]; }
    // The field as Query::value has it; text through the connection's character set.
    QVariant value(int column) const;
    QString text(int column) const;
    // The field as db::valueText writes it (see fieldText).
    QString shownText(int column, bool* isText = nullptr) const;

private:
    const Query& query_;
    std::vector<const char*> data_;
    std::vector<unsigned> length_;
};

}   // namespace db
