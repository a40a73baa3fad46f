#pragma once
#include "platform/db/value_text.h"
#include <QString>
#include <QVariant>

class QCollator;

namespace table {

enum Role {
    ValueRole = Qt::UserRole + 1,   // typed value as shown: row number, lookup name, edit
    CodeRole,   // the stored value (a lookup column's code), edits included
    IsGroupRole,   // GroupModel: true on group rows
    LevelRole,   // GroupModel: nesting level of a group row
    GroupTextRole,   // GroupModel: "Caption : value (n)"
};

// Display text of a typed value: the one rule of the data layer.
using db::valueText;
bool isBlank(const QVariant& v);   // NULL or empty text
bool isNumeric(const QVariant& v);   // a number of any width (a bool too): the grid's numbers
// Identity of a value for distinct lists, grouping and lookups: 1, 1.0 and "1" are one value.
QString valueKey(const QVariant& v);
// Orders typed values: blanks first, then numbers, dates and times, then text (Thai collation).
int compareValues(const QVariant& a, const QVariant& b);
const QCollator& thaiCollator();

}   // namespace table
