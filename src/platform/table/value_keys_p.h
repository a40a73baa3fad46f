#pragma once
// Shared by the grid's models and the column model: how values are classed, ordered and matched.
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace table::detail {

bool isNumber(const QVariant& v);
bool isFloat(const QVariant& v);
QString numberText(double d);

// Sort classes: blanks first, then numbers, dates and date-times, times, text.
enum Cls : int { Blank = 0, Number = 1, Moment = 2, TimeOfDay = 3, Text = 4 };

// A column's order: each row's place among the column's distinct values, counted from 0 in
// sort order; rows with equal values share a place. Texts rank by Thai collation, texts of
// digits alone by their characters; distinct texts the collation finds equal keep places of
// their own, in the order of their characters.
struct ColumnOrder {
    std::vector<quint32> place;   // by row
    quint32 places = 0;   // distinct values
    bool blanks = false;   // place 0 is the blank one
    quint32 firstText = 0;   // the places from here on are texts
};
// `texts`, when given, receives the distinct texts in their order (those of the places from
// firstText on).
ColumnOrder makeOrder(int rows, const std::function<QVariant(int)>& valueOf, std::vector<QString>* texts = nullptr);

// Text typed by the user, read as the kind of value it is compared with.
QVariant coerceLike(const QVariant& operand, const QVariant& like);
// Codes and keys match across types: 1, 1.0 and "1" are one code.
QString lookupKey(const QVariant& v);

}   // namespace table::detail
