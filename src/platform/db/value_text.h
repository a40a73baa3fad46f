#pragma once
#include <QString>
#include <QVariant>

namespace db {

// The text of a typed value, the same wherever it is shown, copied or written: dates
// yyyy-MM-dd, times HH:mm:ss, date-times both; numbers as the grid shows them (up to 15
// significant digits, so 0.1 + 0.2 reads 0.3 and a whole number has no exponent below 1e15);
// NULL empty.
QString valueText(const QVariant& v);

}   // namespace db
