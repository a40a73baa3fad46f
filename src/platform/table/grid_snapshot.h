#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace table {

// What an export or a copy takes: the grid as the user sees it, every group expanded.
struct ShownRow {
    bool isGroup = false;
    int level = 0;   // nesting depth of a group row (0 = outermost)
    QString groupText;   // "Caption : value (n)" for a group row
    QVariantList values;   // typed values of the shown columns (edits included)
};
struct GridSnapshot {
    QStringList captions;   // header texts of the shown columns, in shown order
    QList<ShownRow> rows;
};

}   // namespace table
