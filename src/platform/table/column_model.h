#pragma once
#include "platform/table/column_def.h"
#include "platform/table/grid_values.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <vector>

namespace table {

// Applies the column definitions to a source model: one column per definition, row numbers,
// lookup names and in-grid edits. Rows are the source's rows, in its order.
class ColumnModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ColumnModel(QObject* parent = nullptr);
    ~ColumnModel() override;

    void setColumns(const ColumnDefs& columns);
    const ColumnDefs& columns() const { return columns_; }
    void setSource(QAbstractItemModel* source);
    QAbstractItemModel* source() const { return source_; }
    void setLookupSource(const QString& name, QAbstractItemModel* model);

    struct LookupRow {
        QVariant key;
        QString name;
    };
    // The rows a lookup column's drop-down offers, in the lookup model's order.
    QList<LookupRow> lookupRows(int column) const;
    int sourceColumn(int column) const;
    // data(index(row, column), ValueRole) of a row that exists, without making an index: the
    // models above read whole columns through it.
    QVariant value(int row, int column) const { return shownValue(row, column); }
    bool hasEdits() const { return !edits_.isEmpty(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::ItemFlags columnFlags(int column) const;   // every row's cells alike
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    struct Lookup {
        QPointer<QAbstractItemModel> model;
        QList<QMetaObject::Connection> connections;
        QHash<QString, QString> names;   // valueKey(code) -> shown text
        QList<LookupRow> rows;
    };
    void mapFields();
    void rebuildLookup(const QString& name);
    QVariant storedValue(int row, int column) const;
    QVariant shownValue(int row, int column) const;
    QVariant lookupName(int column, const QVariant& code) const;   // NULL when no row matches
    static quint64 editKey(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }

    ColumnDefs columns_;
    std::vector<int> sourceColumns_;
    QPointer<QAbstractItemModel> source_;
    QList<QMetaObject::Connection> sourceConnections_;
    QHash<QString, Lookup> lookups_;
    QHash<quint64, QVariant> edits_;
    bool resetting_ = false;
};

}   // namespace table
