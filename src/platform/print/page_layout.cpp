/*
 * Lays a list's rows out on pages, in points from the paper's corner. The constructor reads the
 * rows twice through the RowSource: layOutColumns measures every cell for the column widths and
 * which columns wrap, then breakPages finds where each page begins. layOutTitle must run before
 * both, since they rely on its tableTop and foot. page() re-reads only that page's rows and builds
 * a Page whose frame layer holds the title, captions, fills and rules, and whose content layer
 * holds the row texts and page number. The RowSource and TextShaper are held by reference and must
 * outlive the layout.
 */
#include "platform/print/page_layout.h"
#include "platform/db/value_text.h"
#include "platform/print/text_shaper.h"
#include "platform/table/grid_values.h"
#include <algorithm>

namespace print {

namespace {

// Points per millimetre, about 2.835, so the 10 mm margin is about 28.35 points.
constexpr qreal kMillimetre = 72.0 / 25.4;
constexpr qreal kMargin = 10 * kMillimetre;
constexpr qreal kPad = 1 * kMillimetre;
constexpr qreal kGap = 2 * kMillimetre;
constexpr qreal kGroupIndent = 4 * kMillimetre;
constexpr qreal kRule = 0.2 * kMillimetre;
const QColor kHeaderFill(0xd9, 0xd9, 0xd9);
const QColor kGroupFill(0xee, 0xee, 0xee);

// Tabs are drawn and measured as spaces.
QString cellText(const QVariant& v)
{
    return db::valueText(v).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// What a reader finds for a cell: its text on one line.
QString searchable(QString text)
{
    // "\r\n" is replaced first, so a Windows line break becomes one space, not two.
    return text.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
}

// Columns as wide as their widest text while the page has room; when it has not, the narrow
// ones keep their width and the wide ones share what is left.
QList<qreal> columnWidths(const QList<qreal>& natural, qreal available)
{
    QList<qreal> widths(natural.size(), 0);
    if (natural.isEmpty())
        return widths;
    qreal total = 0;
    for (qreal n : natural)
        total += n;
    if (total <= available) {
        // When everything fits, the spare width is shared equally: natural {50, 100} in 250 points
        // gives {100, 150}.
        const qreal extra = (available - total) / qreal(natural.size());
        for (qsizetype i = 0; i < natural.size(); ++i)
            widths[i] = natural[i] + extra;
        return widths;
    }
    QList<qsizetype> open;
    for (qsizetype i = 0; i < natural.size(); ++i)
        open << i;
    qreal left = available;
    // Each pass fixes at natural width every column no wider than an equal share of what is left,
    // and when a pass fixes none, the rest take that share. Natural {50, 100, 300} in 300 points:
    // the share of 100 fixes 50 and 100, then the share of 150 goes to the third, for a total of
    // 300.
    while (!open.isEmpty()) {
        const qreal share = left / qreal(open.size());
        QList<qsizetype> still;
        for (qsizetype i : open) {
            if (natural[i] <= share) {
                widths[i] = natural[i];
                left -= natural[i];
            } else {
                still << i;
            }
        }
        if (still.size() == open.size()) {
            for (qsizetype i : still)
                widths[i] = share;
            break;
        }
        open = still;
    }
    return widths;
}

}   // namespace

QSizeF a4Landscape()
{
    return {297 * kMillimetre, 210 * kMillimetre};
}

struct PageLayout::Private {
    RowSource& rows;
    PageTitle title;
    TextShaper& shaper;
    QSizeF paper;
    QRectF area;
    QStringList captions;
    int columns = 0;

    QString printed;
    QStringList titleLines, subtitleLines;
    qreal tableTop = 0;   // the column captions' top
    qreal headerHeight = 0;
    QList<QStringList> captionLines;
    qreal foot = 0;
    QList<qreal> widths, lefts;
    qreal tableWidth = 0;
    // a column whose cells may take more than one line (too wide, or broken by the text)
    QList<bool> mayWrap;
    bool groupsMayWrap = false;
    QList<int> pageStarts;

    Private(RowSource& r, const PageTitle& t, TextShaper& s, QSizeF p) : rows(r), title(t), shaper(s), paper(p) { }

    qreal line(TextStyle s) const { return shaper.lineHeight(s); }
    // The height rows may take on a page, from under the column captions down to the foot.
    qreal room() const { return foot - tableTop - headerHeight; }
    // The width a group row's text may take at `level`, inside the table's padding, with 4 mm of
    // indent per level.
    qreal groupRoom(int level) const { return tableWidth - 2 * kPad - level * kGroupIndent; }

    QStringList linesOf(TextStyle style, const QString& text, qreal width)
    {
        // A text with no line breaks that fits is kept whole without asking the shaper to break
        // it.
        if (!hasLineBreak(text) && shaper.advance(style, text) <= width)
            return {text};
        return shaper.breakLines(style, text, width);
    }

    void layOutTitle()
    {
        printed = QStringLiteral("พิมพ์เมื่อ %1").arg(title.printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        const qreal printedWidth = shaper.advance(TextStyle::Body, printed);
        // The title's width leaves room for the time of printing on its right, plus a gap.
        titleLines = linesOf(TextStyle::Title, title.caption, area.width() - printedWidth - kGap);
        if (!title.subtitle.isEmpty())
            subtitleLines = linesOf(TextStyle::Subtitle, title.subtitle, area.width());
        tableTop = area.top() + qreal(titleLines.size()) * line(TextStyle::Title)
            + qreal(subtitleLines.size()) * line(TextStyle::Subtitle) + kGap;
        // The foot leaves one body line and a gap above the area's bottom for the page number.
        foot = area.bottom() - line(TextStyle::Body) - kGap;
    }

    // First reading: every cell measured, for the widths of the columns.
    void layOutColumns()
    {
        QList<qreal> data(columns, 0);
        QList<bool> broken(columns, false);
        qreal widestGroup = 0;
        const int n = rows.rowCount();
        for (int r = 0; r < n; ++r) {
            rows.read(r);
            // Group rows count only toward the widest group text, indent included, and take no
            // part in the column widths.
            if (rows.isGroup()) {
                widestGroup =
                    std::max(widestGroup,
                             shaper.advance(TextStyle::Heading, rows.groupText()) + rows.groupLevel() * kGroupIndent);
                groupsMayWrap = groupsMayWrap || hasLineBreak(rows.groupText());
                continue;
            }
            for (int c = 0; c < columns; ++c) {
                const QString t = cellText(rows.value(c));
                data[c] = std::max(data[c], shaper.advance(TextStyle::Body, t));
                broken[c] = broken[c] || hasLineBreak(t);
            }
        }
        QList<qreal> natural;
        for (int c = 0; c < columns; ++c) {
            // A column whose widest text is 100 points asks for 100 + 2 × 2.835 + 1, about 106.7,
            // capped at half the area's width, about 392.6 points on A4 landscape.
            const qreal widest = std::max(data[c], shaper.advance(TextStyle::Heading, captions[c]));
            // no column takes more than half the page before the others are served
            natural << std::min(widest + 2 * kPad + 1, area.width() / 2);
        }
        widths = columnWidths(natural, area.width());
        qreal x = area.left();
        for (int c = 0; c < columns; ++c) {
            lefts << x;
            x += widths[c];
            // A column wraps when any cell has a line break or its widest cell exceeds the width
            // less padding. The other columns draw one unbroken line per cell.
            mayWrap << (broken[c] || data[c] > widths[c] - 2 * kPad);
        }
        // With no columns the table spans the whole area, so group rows and rules still have a
        // width.
        tableWidth = columns > 0 ? x - area.left() : area.width();
        // Group rows wrap when any has a line break, or when the widest, with its indent, is wider
        // than the room at level 0.
        groupsMayWrap = groupsMayWrap || widestGroup > groupRoom(0);

        int most = 1;
        for (int c = 0; c < columns; ++c) {
            captionLines << linesOf(TextStyle::Heading, captions[c], widths[c] - 2 * kPad);
            most = std::max(most, int(captionLines.last().size()));
        }
        // The caption that breaks into the most lines sets the header's height.
        headerHeight = most * line(TextStyle::Heading) + 2 * kPad;
        // a header that leaves no room for three lines is cut to that
        headerHeight = std::min(
            headerHeight,
            std::max(line(TextStyle::Heading) + 2 * kPad, foot - tableTop - 3 * line(TextStyle::Body) - 2 * kPad));
    }

    QStringList groupLines()
    {
        const int level = rows.groupLevel();
        const QString t = rows.groupText();
        return groupsMayWrap ? linesOf(TextStyle::Heading, t, groupRoom(level)) : QStringList{t};
    }

    QStringList cellLines(int c, const QString& text)
    {
        return mayWrap[c] ? linesOf(TextStyle::Body, text, widths[c] - 2 * kPad) : QStringList{text};
    }

    // The height of the row last read, at most a page's room.
    qreal rowHeight()
    {
        int lines = 1;
        TextStyle style = TextStyle::Body;
        if (rows.isGroup()) {
            style = TextStyle::Heading;
            lines = int(groupLines().size());
        } else {
            for (int c = 0; c < columns; ++c)
                if (mayWrap[c])
                    lines = std::max(lines, int(cellLines(c, cellText(rows.value(c))).size()));
        }
        // Capped at room(), so a row taller than a page fills it, and addLines drops the lines
        // below.
        return std::min(lines * line(style) + 2 * kPad, room());
    }

    // Second reading: where each page begins. A row that does not fit under the rows already
    // on the page begins the next one.
    void breakPages()
    {
        // Page 0 is always listed, so an empty list still gives one page with its title and
        // captions.
        pageStarts << 0;
        qreal used = 0;
        const int n = rows.rowCount();
        for (int r = 0; r < n; ++r) {
            rows.read(r);
            const qreal h = rowHeight();
            // `used > 0` keeps a row on a page that is still empty. With a room of 400 and rows of
            // 150, rows 0 and 1 take 300, and row 2 (450 > 400) starts page 2.
            if (used + h > room() && used > 0) {
                pageStarts << r;
                used = 0;
            }
            used += h;
        }
    }

    void addText(Layer& layer, TextStyle style, qreal x, qreal top, const QString& text, const QString& search)
    {
        if (text.isEmpty() && search.isEmpty())
            return;
        // The origin is the baseline: the line's top plus the style's ascent.
        layer.texts.append({style, QPointF(x, top + shaper.ascent(style)), text, search});
    }

    // Lines of one box, top down, as many as `height` holds; the first carries the whole text
    // for a reader when the text was broken.
    void addLines(Layer& layer, TextStyle style, const QStringList& lines, const QString& whole, qreal left,
                  qreal right, qreal top, qreal height, bool alignRight)
    {
        const qreal h = line(style);
        // A single line that differs from the whole text also counts as broken.
        const bool broken = lines.size() > 1 || (lines.size() == 1 && lines.first() != whole);
        bool carried = false;
        // Only lines whose bottom lies within `height` are drawn, and the 0.01 absorbs rounding
        // when the height is an exact multiple of the line height.
        for (qsizetype i = 0; i < lines.size() && qreal(i + 1) * h <= height + 0.01; ++i) {
            if (lines[i].isEmpty())
                continue;
            const qreal x = alignRight ? right - shaper.advance(style, lines[i]) : left;
            // When the text is broken, the first drawn line carries the whole text on one line for
            // search and copy, and later lines carry nothing. Skipped empty lines do not take the
            // whole text.
            const QString search = !broken ? lines[i] : carried ? QString() : searchable(whole);
            carried = true;
            addText(layer, style, x, top + qreal(i) * h, lines[i], search);
        }
    }

    void addRules(Page& page, qreal bottom, const QList<std::pair<qreal, qreal>>& dataBlocks) const
    {
        const qreal left = area.left(), right = area.left() + tableWidth;
        QList<QLineF>& rules = page.frame.rules;
        // Every rule goes to the frame layer: one under each row, one over and one under the
        // captions, and the two sides.
        for (const PlacedRow& row : page.rows)
            rules.append(QLineF(left, row.box.bottom(), right, row.box.bottom()));
        rules.append(QLineF(left, tableTop, right, tableTop));
        rules.append(QLineF(left, tableTop + headerHeight, right, tableTop + headerHeight));
        // the table's sides run down the whole table, the lines between columns only beside cells
        rules.append(QLineF(left, tableTop, left, bottom));
        rules.append(QLineF(right, tableTop, right, bottom));
        // Column dividers run only down the header and the blocks of data rows, so group rows
        // stretch across without them.
        for (const auto& [top, end] : dataBlocks)
            for (int c = 1; c < columns; ++c)
                rules.append(QLineF(lefts[c], top, lefts[c], end));
    }

    Page layOutPage(int index)
    {
        Page page;
        page.paper = paper;
        page.foot = foot;
        page.ruleWidth = kRule;

        // the title, the time of printing on its right, the sheet's caption under it
        const qreal printedWidth = shaper.advance(TextStyle::Body, printed);
        // The stamp's top is shifted by the difference of the ascents, so its baseline meets the
        // title's first baseline, right-aligned to the area.
        addText(page.frame, TextStyle::Body, area.right() - printedWidth,
                area.top() + shaper.ascent(TextStyle::Title) - shaper.ascent(TextStyle::Body), printed, printed);
        addLines(page.frame, TextStyle::Title, titleLines, title.caption, area.left(), 0, area.top(),
                 qreal(titleLines.size()) * line(TextStyle::Title), false);
        addLines(page.frame, TextStyle::Subtitle, subtitleLines, title.subtitle, area.left(), 0,
                 area.top() + qreal(titleLines.size()) * line(TextStyle::Title),
                 qreal(subtitleLines.size()) * line(TextStyle::Subtitle), false);

        // the column captions
        page.frame.fills.append({QRectF(area.left(), tableTop, tableWidth, headerHeight), kHeaderFill});
        for (int c = 0; c < columns; ++c)
            addLines(page.frame, TextStyle::Heading, captionLines[c], captions[c], lefts[c] + kPad, 0, tableTop + kPad,
                     headerHeight - 2 * kPad, false);

        // the rows
        QList<std::pair<qreal, qreal>> dataBlocks{{tableTop, tableTop + headerHeight}};
        // dataBlocks starts with the header block so the dividers cross the captions too, and the
        // rows begin under it.
        qreal y = tableTop + headerHeight;
        // The last page runs to the end of the list.
        const int end = index + 1 < pageStarts.size() ? pageStarts[index + 1] : rows.rowCount();
        for (int r = pageStarts[index]; r < end; ++r) {
            rows.read(r);
            const qreal h = rowHeight();
            page.rows.append({r, QRectF(area.left(), y, tableWidth, h)});
            if (rows.isGroup()) {
                // Group fills go to the frame layer, which is drawn under the rules and texts.
                page.frame.fills.append({QRectF(area.left(), y, tableWidth, h), kGroupFill});
                const qreal indent = rows.groupLevel() * kGroupIndent;
                addLines(page.content, TextStyle::Heading, groupLines(), rows.groupText(), area.left() + kPad + indent,
                         0, y + kPad, h - 2 * kPad, false);
            } else {
                for (int c = 0; c < columns; ++c) {
                    const QVariant v = rows.value(c);
                    const QString t = cellText(v);
                    if (t.isEmpty())
                        continue;
                    const qreal left = lefts[c] + kPad, right = lefts[c] + widths[c] - kPad;
                    if (!mayWrap[c]) {   // most cells: one line that fits
                        // Numbers align to the padded right edge, and other values to the left.
                        const qreal x = table::isNumeric(v) ? right - shaper.advance(TextStyle::Body, t) : left;
                        page.content.texts.append(
                            {TextStyle::Body, QPointF(x, y + kPad + shaper.ascent(TextStyle::Body)), t, t});
                        continue;
                    }
                    addLines(page.content, TextStyle::Body, cellLines(c, t), t, left, right, y + kPad, h - 2 * kPad,
                             table::isNumeric(v));
                }
                // A data row directly under the last block lengthens it, while after a group row a
                // new block begins.
                if (dataBlocks.last().second == y)
                    dataBlocks.last().second = y + h;
                else
                    dataBlocks.append({y, y + h});
            }
            y += h;
        }
        addRules(page, y, dataBlocks);

        // "หน้า" and its numbers are two texts: the word is measured once, the numbers cheaply
        const QString word = QStringLiteral("หน้า");
        // The second number is the page count, the size of pageStarts.
        const QString numbers = QStringLiteral("%1 / %2").arg(index + 1).arg(pageStarts.size());
        const qreal wordWidth = shaper.advance(TextStyle::Body, word + QLatin1Char(' '));
        // The word, a space and the numbers are centred together on the area.
        const qreal x = area.center().x() - (wordWidth + shaper.advance(TextStyle::Body, numbers)) / 2;
        const qreal top = area.bottom() - line(TextStyle::Body);
        addText(page.content, TextStyle::Body, x, top, word, word);
        addText(page.content, TextStyle::Body, x + wordWidth, top, numbers, numbers);
        return page;
    }
};

PageLayout::PageLayout(RowSource& rows, const PageTitle& title, TextShaper& shaper, QSizeF paper)
    : d(std::make_unique<Private>(rows, title, shaper, paper))
{
    // The area must be set before layOutTitle, which places everything inside it. On A4 landscape
    // it is about 785.2 by 538.6 points from (28.35, 28.35).
    d->area = QRectF(QPointF(kMargin, kMargin), paper - QSizeF(2 * kMargin, 2 * kMargin));
    d->captions = rows.captions();
    // Columns are counted by captions, and value(c) is asked for each of them.
    d->columns = int(d->captions.size());
    d->layOutTitle();
    d->layOutColumns();
    d->breakPages();
}

PageLayout::~PageLayout() = default;

int PageLayout::pageCount() const
{
    return int(d->pageStarts.size());
}

Page PageLayout::page(int index)
{
    // Each call re-reads that page's rows and lays the page out anew, so index must lie in [0,
    // pageCount()).
    return d->layOutPage(index);
}

}   // namespace print
