#include "platform/print/grid_printer.h"
#include "platform/db/value_text.h"
#include "platform/files/safe_file.h"
#include "platform/grid/data_grid.h"
#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QTextLayout>
#include <algorithm>
#include <stdexcept>

namespace print {

namespace {

constexpr qreal kBodyPoints = 9;
constexpr qreal kTitlePoints = 13;
constexpr qreal kSubtitlePoints = 10;
const QColor kHeaderFill(0xd9, 0xd9, 0xd9);
const QColor kGroupFill(0xee, 0xee, 0xee);

QPageLayout landscapeA4()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Thai has no blanks between words: a line breaks at a blank where it can, anywhere else
// where it must. Shaping and mark placement are the text layout's.
class TextBox {
public:
    TextBox(QPaintDevice* device, const QFont& font) : device_(device), font_(font), metrics_(font, device) { }

    qreal lineHeight() const { return metrics_.height(); }
    qreal advance(const QString& text) const { return metrics_.horizontalAdvance(text); }

    int lineCount(const QString& text, qreal width) const
    {
        if (text.isEmpty())
            return 1;
        if (advance(text) <= width && !text.contains(QLatin1Char('\n')))
            return 1;
        QTextLayout layout(text, font_, device_);
        return layOut(layout, width);
    }

    void draw(QPainter& p, const QRectF& box, const QString& text, Qt::Alignment align) const
    {
        if (text.isEmpty())
            return;
        QTextLayout layout(text, font_, device_);
        QTextOption option = wrapping();
        option.setAlignment(align);
        layout.setTextOption(option);
        layOut(layout, box.width(), false);
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
        layout.draw(&p, box.topLeft());
        p.restore();
    }

private:
    static QTextOption wrapping()
    {
        QTextOption o;
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        return o;
    }

    int layOut(QTextLayout& layout, qreal width, bool setOption = true) const
    {
        if (setOption)
            layout.setTextOption(wrapping());
        int lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, lines * lineHeight()));
            ++lines;
        }
        layout.endLayout();
        return std::max(lines, 1);
    }

    QPaintDevice* device_;
    QFont font_;
    QFontMetricsF metrics_;
};

QString cellText(const QVariant& v)
{
    return db::valueText(v).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

// Columns as wide as their widest text while the page has room; when it has not, the narrow
// ones keep their width and the wide ones share what is left, and wrap.
QList<qreal> columnWidths(const QList<qreal>& natural, qreal available)
{
    QList<qreal> widths(natural.size(), 0);
    qreal total = 0;
    for (qreal n : natural)
        total += n;
    if (natural.isEmpty())
        return widths;
    if (total <= available) {
        const qreal extra = (available - total) / natural.size();
        for (qsizetype i = 0; i < natural.size(); ++i)
            widths[i] = natural[i] + extra;
        return widths;
    }
    QList<qsizetype> open;
    for (qsizetype i = 0; i < natural.size(); ++i)
        open << i;
    qreal left = available;
    while (!open.isEmpty()) {
        const qreal share = left / open.size();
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

class PageWriter {
public:
    PageWriter(const grid::GridSnapshot& snap, const PageTitle& title, QPagedPaintDevice& device)
        : snap_(snap), title_(title), device_(device)
    {
        QFont base = QGuiApplication::font();
        // A PDF keeps, for its search, only the letters a face's own character map reaches:
        // faces that mark Thai tones by position, not by substitute glyphs, come first
        base.setFamilies(
            {QStringLiteral("Tahoma"), QStringLiteral("Noto Sans Thai"), QStringLiteral("Umpush"), base.family()});
        base.setPointSizeF(kBodyPoints);
        body_ = base;
        bold_ = base;
        bold_.setBold(true);
        titleFont_ = bold_;
        titleFont_.setPointSizeF(kTitlePoints);
        subtitleFont_ = bold_;
        subtitleFont_.setPointSizeF(kSubtitlePoints);
        mm_ = device.logicalDpiX() / 25.4;
        pad_ = 1.0 * mm_;
        area_ = QRectF(0, 0, device.width(), device.height());
    }

    int write()
    {
        layOutColumns();
        layOutRows();
        QPainter p(&device_);
        for (qsizetype page = 0; page < pageStarts_.size(); ++page) {
            if (page > 0)
                device_.newPage();
            drawPage(p, int(page));
        }
        p.end();
        return int(pageStarts_.size());
    }

private:
    void layOutColumns()
    {
        const TextBox text(&device_, body_), head(&device_, bold_);
        QList<qreal> natural;
        for (const QString& caption : snap_.captions)
            natural << head.advance(caption);
        for (const grid::ShownRow& row : snap_.rows) {
            if (row.isGroup)
                continue;
            for (qsizetype c = 0; c < row.values.size() && c < natural.size(); ++c)
                natural[c] = std::max(natural[c], text.advance(cellText(row.values[c])));
        }
        // no column takes more than half the page before the others are served
        for (qreal& n : natural)
            n = std::min(n + 2 * pad_ + 1, area_.width() / 2);
        widths_ = columnWidths(natural, area_.width());
        qreal x = 0;
        for (qreal w : widths_) {
            lefts_ << x;
            x += w;
        }
    }

    qreal cellHeight(const TextBox& box, int lines) const { return lines * box.lineHeight() + 2 * pad_; }

    void layOutRows()
    {
        const TextBox text(&device_, body_), head(&device_, bold_), titleBox(&device_, titleFont_),
            subtitleBox(&device_, subtitleFont_);
        top_ = titleBox.lineHeight() + (title_.subtitle.isEmpty() ? 0 : subtitleBox.lineHeight()) + 2 * mm_;
        bottom_ = text.lineHeight() + 2 * mm_;
        headerHeight_ = cellHeight(head, 1);
        for (qsizetype c = 0; c < snap_.captions.size(); ++c)
            headerHeight_ =
                std::max(headerHeight_, cellHeight(head, head.lineCount(snap_.captions[c], widths_[c] - 2 * pad_)));
        const qreal room = std::max(area_.height() - top_ - bottom_ - headerHeight_, 3 * text.lineHeight());

        rowHeights_.reserve(snap_.rows.size());
        for (const grid::ShownRow& row : snap_.rows) {
            qreal h = cellHeight(row.isGroup ? head : text, 1);
            if (!row.isGroup)
                for (qsizetype c = 0; c < row.values.size() && c < widths_.size(); ++c)
                    h = std::max(h, cellHeight(text, text.lineCount(cellText(row.values[c]), widths_[c] - 2 * pad_)));
            // a row taller than a page is cut at the page's foot
            rowHeights_ << std::min(h, room);
        }
        pageStarts_ << 0;
        qreal used = 0;
        for (qsizetype r = 0; r < rowHeights_.size(); ++r) {
            if (used + rowHeights_[r] > room && used > 0) {
                pageStarts_ << int(r);
                used = 0;
            }
            used += rowHeights_[r];
        }
    }

    void drawPage(QPainter& p, int page)
    {
        const TextBox text(&device_, body_), head(&device_, bold_), titleBox(&device_, titleFont_),
            subtitleBox(&device_, subtitleFont_);
        QPen pen(Qt::black);
        pen.setWidthF(0.2 * mm_);
        p.setPen(pen);

        // title and the time of printing
        const QString printed =
            QStringLiteral("พิมพ์เมื่อ %1").arg(title_.printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        const qreal printedWidth = text.advance(printed) + 2;
        titleBox.draw(p, QRectF(0, 0, area_.width() - printedWidth - 2 * mm_, titleBox.lineHeight()), title_.caption,
                      Qt::AlignLeft);
        text.draw(p, QRectF(area_.width() - printedWidth, 0, printedWidth, text.lineHeight()), printed, Qt::AlignRight);
        if (!title_.subtitle.isEmpty())
            subtitleBox.draw(p, QRectF(0, titleBox.lineHeight(), area_.width(), subtitleBox.lineHeight()),
                             title_.subtitle, Qt::AlignLeft);

        // the column captions, on every page
        qreal y = top_;
        for (qsizetype c = 0; c < snap_.captions.size(); ++c) {
            const QRectF cell(lefts_[c], y, widths_[c], headerHeight_);
            p.fillRect(cell, kHeaderFill);
            p.drawRect(cell);
            head.draw(p, cell.adjusted(pad_, pad_, -pad_, -pad_), snap_.captions[c], Qt::AlignLeft);
        }
        y += headerHeight_;

        const qreal tableWidth = lefts_.isEmpty() ? area_.width() : lefts_.last() + widths_.last();
        const int end = page + 1 < pageStarts_.size() ? pageStarts_[page + 1] : int(snap_.rows.size());
        for (int r = pageStarts_[page]; r < end; ++r) {
            const grid::ShownRow& row = snap_.rows[r];
            const qreal h = rowHeights_[r];
            if (row.isGroup) {
                const QRectF cell(0, y, tableWidth, h);
                p.fillRect(cell, kGroupFill);
                p.drawRect(cell);
                const qreal indent = row.level * 4 * mm_;
                head.draw(p, cell.adjusted(pad_ + indent, pad_, -pad_, -pad_), row.groupText, Qt::AlignLeft);
            } else {
                for (qsizetype c = 0; c < widths_.size(); ++c) {
                    const QRectF cell(lefts_[c], y, widths_[c], h);
                    p.drawRect(cell);
                    const QVariant v = row.values.value(c);
                    text.draw(p, cell.adjusted(pad_, pad_, -pad_, -pad_), cellText(v),
                              isNumber(v) ? Qt::AlignRight : Qt::AlignLeft);
                }
            }
            y += h;
        }

        const QString number = QStringLiteral("หน้า %1 / %2").arg(page + 1).arg(pageStarts_.size());
        text.draw(p, QRectF(0, area_.height() - text.lineHeight(), area_.width(), text.lineHeight()), number,
                  Qt::AlignHCenter);
    }

    const grid::GridSnapshot& snap_;
    const PageTitle& title_;
    QPagedPaintDevice& device_;
    QFont body_, bold_, titleFont_, subtitleFont_;
    qreal mm_ = 1;
    qreal pad_ = 1;
    QRectF area_;
    QList<qreal> widths_, lefts_;
    qreal top_ = 0, bottom_ = 0, headerHeight_ = 0;
    QList<qreal> rowHeights_;
    QList<int> pageStarts_;
};

}   // namespace

int printSnapshot(const grid::GridSnapshot& snap, const PageTitle& title, QPagedPaintDevice& device)
{
    return PageWriter(snap, title, device).write();
}

QByteArray pdfOfSnapshot(const grid::GridSnapshot& snap, const PageTitle& title)
{
    // fonts, and so text, exist only with the GUI application object
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::logic_error("a PDF needs the GUI application object");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(title.caption);
        pdf.setCreator(QStringLiteral("midras"));
        pdf.setResolution(300);
        pdf.setPageLayout(landscapeA4());
        printSnapshot(snap, title, pdf);
    }
    return buffer.data();
}

void writePdf(const grid::GridSnapshot& snap, const PageTitle& title, const QString& path)
{
    settings::writeFile(path, pdfOfSnapshot(snap, title));
}

PageTitle titleOf(const QWidget* widget)
{
    PageTitle t;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<const QTabWidget*>(w); tabs && t.subtitle.isEmpty() && t.caption.isEmpty()) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(widget))
                    t.subtitle = tabs->tabText(i).remove(QLatin1Char('&'));
        }
        if (w != widget && !w->windowTitle().isEmpty()) {
            t.caption = w->windowTitle();
            break;
        }
        if (w->isWindow())
            break;
    }
    if (t.caption.isEmpty()) {
        t.caption = t.subtitle;
        t.subtitle.clear();
    }
    return t;
}

void previewGrid(const grid::DataGrid* grid, QWidget* parent)
{
    const grid::GridSnapshot snap = grid->snapshot();
    const PageTitle title = titleOf(grid);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(landscapeA4());
    printer.setDocName(title.caption);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("ตัวอย่างก่อนพิมพ์"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* target) { printSnapshot(snap, title, *target); });
    // a page of a list is read whole, not in a small box
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

}   // namespace print
