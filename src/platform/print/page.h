#pragma once
#include <QColor>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

namespace print {

// The faces of a printed list: cells, column captions and group rows, the window's caption,
// the sheet's caption.
enum class TextStyle { Body, Heading, Title, Subtitle };

// One line of text where the layout put it, in points from the paper's top left corner.
struct PlacedText {
    TextStyle style = TextStyle::Body;
    QPointF origin;   // left end of the baseline
    QString text;   // what is drawn on this line
    // What search and copy find here: the line itself, or for a cell that wraps the whole cell
    // on its first line and nothing on the others, so that a name split by the wrap is found.
    QString searchText;
};

struct FilledBox {
    QRectF rect;
    QColor fill;
};

inline bool operator==(const PlacedText& a, const PlacedText& b)
{
    return a.style == b.style && a.origin == b.origin && a.text == b.text && a.searchText == b.searchText;
}
inline bool operator==(const FilledBox& a, const FilledBox& b)
{
    return a.rect == b.rect && a.fill == b.fill;
}

// What a page draws, in this order: boxes filled, rules, texts.
struct Layer {
    QList<FilledBox> fills;
    QList<QLineF> rules;
    QList<PlacedText> texts;
    bool operator==(const Layer&) const = default;
};

// A row of the list on its page: the rows a page holds, and where.
struct PlacedRow {
    int index = 0;   // in the list
    QRectF box;
};

// One page, laid out once and drawn by either painter.
struct Page {
    QSizeF paper;   // points
    qreal foot = 0;   // no row ends below this line
    qreal ruleWidth = 0;
    // The title, the column captions, the table's fills and rules: the same on every full page
    // of a plain list, so a PDF keeps it once.
    Layer frame;
    Layer content;   // the rows' texts and the page number
    QList<PlacedRow> rows;

    QList<PlacedText> texts() const { return frame.texts + content.texts; }
};

}   // namespace print
