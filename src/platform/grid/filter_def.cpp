/*
 * Decides whether a cell passes a column filter and renders the filter as text for the filter
 * panel. accepts dispatches on the filter's kind. A Values filter looks up the cell's valueKey in
 * the set that prepare fills, so prepare must run after values changes. A Custom filter evaluates
 * one or two conditions and joins them with and or or. Conditions read typed text as the cell's
 * kind before comparing, while Contains and BeginsWith work on the display text passed in, which
 * callers need only fetch when needsText says so.
 */
#include "platform/grid/filter_def.h"
#include "platform/table/grid_values.h"
#include "platform/table/value_keys_p.h"
#include <QStringList>

namespace grid {

using namespace table;

using namespace table::detail;

namespace {

// Tests one condition against a cell. Equality has three cases. A blank operand matches only blank
// cells. Two numbers compare as doubles, so 1 and 1.0 are equal. Anything else compares valueText
// case-insensitively.
bool conditionHolds(const FilterCondition& c, const QVariant& value, const QString& text)
{
    // The operand is read as the cell's kind: typed "12" against a number cell becomes 12.0, and
    // an ISO date string against a date cell becomes a date. Text that does not parse stays text.
    const QVariant operand = coerceLike(c.value, value);
    switch (c.op) {
    case FilterOp::Equals:
    case FilterOp::NotEquals: {
        bool eq;
        if (isBlank(operand))
            eq = isBlank(value);
        else if (isNumber(value) && isNumber(operand))
            eq = value.toDouble() == operand.toDouble();
        else
            eq = valueText(value).compare(valueText(operand), Qt::CaseInsensitive) == 0;
        return c.op == FilterOp::Equals ? eq : !eq;
    }
    case FilterOp::Less:
    case FilterOp::Greater: {
        // Blank cells never pass Less or Greater, even though blanks sort before everything in
        // compareValues.
        if (isBlank(value))
            return false;
        const int cmp = compareValues(value, operand);
        return c.op == FilterOp::Less ? cmp < 0 : cmp > 0;
    }
    case FilterOp::Contains:
        // Contains and BeginsWith match the raw operand text against the display text, not the
        // coerced operand.
        return text.contains(valueText(c.value), Qt::CaseInsensitive);
    case FilterOp::BeginsWith:
        return text.startsWith(valueText(c.value), Qt::CaseInsensitive);
    }
    return false;
}

// Numbers appear bare and everything else in single quotes: 5 stays 5, while abc becomes 'abc'.
QString operandText(const QVariant& v)
{
    if (isNumber(v))
        return valueText(v);
    return QLatin1Char('\'') + valueText(v) + QLatin1Char('\'');
}

QString describeCondition(const FilterCondition& c, const QString& col)
{
    switch (c.op) {
    case FilterOp::Equals:
        return col + QLatin1String(" = ") + operandText(c.value);
    case FilterOp::NotEquals:
        return col + QLatin1String(" <> ") + operandText(c.value);
    case FilterOp::Less:
        return col + QLatin1String(" < ") + operandText(c.value);
    case FilterOp::Greater:
        return col + QLatin1String(" > ") + operandText(c.value);
    case FilterOp::Contains:
        // The operand is turned into text first, so a number here is quoted as well.
        return col + QStringLiteral(" มีคำว่า ") + operandText(valueText(c.value));
    case FilterOp::BeginsWith:
        return col + QStringLiteral(" ขึ้นต้นด้วย ") + operandText(valueText(c.value));
    }
    return QString();
}

}   // namespace

void ColumnFilter::prepare()
{
    valueKeys.clear();
    for (const QVariant& v : values)
        valueKeys.insert(valueKey(v));
}

bool ColumnFilter::needsText() const
{
    if (kind != Kind::Custom)
        return false;
    auto textual = [](FilterOp op) { return op == FilterOp::Contains || op == FilterOp::BeginsWith; };
    return textual(first.op) || (second && textual(second->op));
}

bool ColumnFilter::accepts(const QVariant& value, const QString& text) const
{
    switch (kind) {
    case Kind::Values:
        return valueKeys.contains(valueKey(value));
    case Kind::Blanks:
        return isBlank(value);
    case Kind::NonBlanks:
        return !isBlank(value);
    case Kind::Custom: {
        const bool a = conditionHolds(first, value, text);
        if (!second)
            return a;
        const bool b = conditionHolds(*second, value, text);
        return orJoin ? (a || b) : (a && b);
    }
    }
    return true;
}

QString ColumnFilter::describe(const QString& caption) const
{
    const QString col = QLatin1Char('[') + caption + QLatin1Char(']');
    switch (kind) {
    case Kind::Values: {
        QStringList parts;
        for (const QVariant& v : values)
            parts << operandText(v);
        // A single chosen value reads as plain equality; two or more read as a list.
        if (parts.size() == 1)
            return col + QLatin1String(" = ") + parts.first();
        return col + QStringLiteral(" เป็นค่าใดค่าหนึ่งใน (") + parts.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    case Kind::Blanks:
        return col + QStringLiteral(" เป็นค่าว่าง");
    case Kind::NonBlanks:
        return col + QStringLiteral(" ไม่ใช่ค่าว่าง");
    case Kind::Custom:
        if (!second)
            return describeCondition(first, col);
        // Two joined conditions are wrapped in parentheses around the whole expression.
        return QLatin1Char('(') + describeCondition(first, col)
            + (orJoin ? QStringLiteral(" หรือ ") : QStringLiteral(" และ ")) + describeCondition(*second, col)
            + QLatin1Char(')');
    }
    return QString();
}

}   // namespace grid
