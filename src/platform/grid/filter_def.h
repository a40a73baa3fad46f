#pragma once
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace grid {

enum class FilterOp { Equals, NotEquals, Less, Greater, Contains, BeginsWith };

struct FilterCondition {
    FilterOp op = FilterOp::Equals;
    QVariant value;   // typed or text; compared as the column's values are
};

// The filter of one column: a set of values, blanks, non-blanks, or up to two conditions.
struct ColumnFilter {
    enum class Kind { Values, Blanks, NonBlanks, Custom };
    Kind kind = Kind::Values;
    QVariantList values;   // Kind::Values
    FilterCondition first;   // Kind::Custom
    std::optional<FilterCondition> second;
    bool orJoin = false;

    // value: the cell's typed value as shown; text: its display text.
    bool accepts(const QVariant& value, const QString& text) const;
    bool needsText() const;   // whether accepts() reads the display text
    // "[Caption] เป็นค่าใดค่าหนึ่งใน ('a', 'b')" and the like, for the filter panel.
    QString describe(const QString& caption) const;

    void prepare();   // builds the lookup set after values change
    QSet<QString> valueKeys;
};

}   // namespace grid
