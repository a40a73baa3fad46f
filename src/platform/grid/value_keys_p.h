#pragma once
// Shared by the grid's models only: how values are classed, ordered and matched.
#include <QString>
#include <QVariant>
#include <vector>

namespace grid::detail {

bool isNumber(const QVariant& v);
bool isFloat(const QVariant& v);
QString numberText(double d);

// Sort classes: blanks first, then numbers, dates and date-times, times, text.
enum Cls : int { Blank = 0, Number = 1, Moment = 2, TimeOfDay = 3, Text = 4 };

struct SortKey {
    int cls;
    double num;
};

// Keys for a list of values; texts get their rank in Thai collation order.
std::vector<SortKey> makeKeys(const std::vector<QVariant>& values);

inline int compareKeys(const SortKey& a, const SortKey& b)
{
    if (a.cls != b.cls)
        return a.cls < b.cls ? -1 : 1;
    if (a.num != b.num)
        return a.num < b.num ? -1 : 1;
    return 0;
}

// Text typed by the user, read as the kind of value it is compared with.
QVariant coerceLike(const QVariant& operand, const QVariant& like);
// Codes and keys match across types: 1, 1.0 and "1" are one code.
QString lookupKey(const QVariant& v);

}   // namespace grid::detail
