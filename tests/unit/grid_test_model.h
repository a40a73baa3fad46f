/*
 * Serves fixed rows of typed values as a flat table for tests. Rows are replaced whole through
 * setRows, which resets the model, and each cell is read back either as its stored value or as
 * display text. makeColumn builds a column definition from its common fields in one call.
 */
#pragma once
// A small in-memory stand-in for a query result: DisplayRole gives text (dates yyyy-mm-dd,
// NULL empty), EditRole the typed value, the horizontal header the field names.
#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QVariant>

class TestTable : public QAbstractTableModel {
public:
    explicit TestTable(const QStringList& fields, const QList<QVariantList>& rows = {}, QObject* parent = nullptr)
        : QAbstractTableModel(parent), fields_(fields), rows_(rows)
    { }

    void setRows(const QList<QVariantList>& rows)
    {
        // The reset brackets the swap so that attached views and proxies drop their indexes before
        // rows_ changes.
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    // Empties the rows but keeps the fields, so the column count and headers stay.
    void close() { setRows({}); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(fields_.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid())
            return {};
        // A row shorter than the field list gives an invalid QVariant for the missing column,
        // which displays as empty text.
        const QVariant v = rows_[index.row()].value(index.column());
        if (role == Qt::EditRole)
            return v;
        if (role != Qt::DisplayRole)
            return {};
        // NULL and missing cells display as an empty string, not as converted text.
        if (!v.isValid() || v.isNull())
            return QString();
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (v.typeId() == QMetaType::QTime)
            return v.toTime().toString(QStringLiteral("hh:mm:ss"));
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return v.toString();
    }
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override
    {
        // Only horizontal display headers are named; any other orientation, role or out-of-range
        // section gives an invalid QVariant.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < fields_.size())
            return fields_[section];
        return {};
    }

private:
    QStringList fields_;
    QList<QVariantList> rows_;
};

#include "platform/table/column_def.h"

inline table::ColumnDef makeColumn(const QString& caption, const QString& field, int width = -1, int minWidth = -1,
                                   bool readOnly = false)
{
    table::ColumnDef c;
    c.caption = caption;
    c.field = field;
    c.width = width;
    c.minWidth = minWidth;
    c.readOnly = readOnly;
    return c;
}
