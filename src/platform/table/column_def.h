#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace table {

// A lookup column shows, in place of its code, the shown field of the row of a second
// query (the list source) whose key field equals the code.
struct LookupDef {
    QString listSource;   // name of the lookup query (e.g. "c_sex")
    QString keyField;   // e.g. "cancer_sex_id"
    QString listField;   // e.g. "cancer_sex_name"
};

// A grid column, declared rather than coded.
struct ColumnDef {
    QString caption;   // empty: the header shows the field name
    QString field;   // bound field; empty for the row-number column
    int width = -1;   // -1: the grid's default
    int minWidth = -1;   // -1: none
    bool readOnly = false;
    bool rowNumber = false;   // shows source record index + 1
    std::optional<LookupDef> lookup;
    bool movable = true;   // whether the user may drag it elsewhere

    // What the header shows.
    QString headerText() const { return caption.isEmpty() ? field : caption; }
};

using ColumnDefs = QList<ColumnDef>;

// A column bound to a field.
inline ColumnDef column(const QString& caption, const QString& field, int width = -1, bool readOnly = false)
{
    ColumnDef c;
    c.caption = caption;
    c.field = field;
    c.width = width;
    c.readOnly = readOnly;
    return c;
}

// A column that numbers the shown rows from 1; bound to no field.
inline ColumnDef rowNumberColumn(const QString& caption, bool readOnly = false)
{
    ColumnDef c = column(caption, QString(), -1, readOnly);
    c.rowNumber = true;
    return c;
}

// A column showing, in place of its code, the name the lookup finds for it.
inline ColumnDef lookupColumn(const QString& caption, const QString& field, const LookupDef& lookup, int width = -1,
                              bool readOnly = false)
{
    ColumnDef c = column(caption, field, width, readOnly);
    c.lookup = lookup;
    return c;
}

// The same columns, none of them editable.
inline ColumnDefs readOnlyColumns(ColumnDefs columns)
{
    for (ColumnDef& c : columns)
        c.readOnly = true;
    return columns;
}

}   // namespace table
