// How wide a grid's columns are made: fitted to their first rows when the grid is filled, and
// widened into room the grid does not use.
#include "platform/grid/data_grid_p.h"
#include <QScopedValueRollback>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <limits>

namespace grid {

using namespace table;

using namespace detail;
using namespace table::detail;

double DataGrid::Impl::widthScale() const
{
    // The declared widths were measured in the window's named font, whose digits are half as
    // wide as it is high; the font we render with (with Thai glyphs) runs wider.
    const QFontInfo info(view->font());
    const double designed = 0.5 * info.pixelSize();
    if (designed <= 0)
        return 1.0;
    const double digit = view->fontMetrics().horizontalAdvance(QStringLiteral("0123456789")) / 10.0;
    return std::max(1.0, digit / designed);
}

int DataGrid::Impl::cellPadding() const
{
    return 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 10;
}

// Widths of texts in the view's font. A text is as wide as its letters' own advances summed
// (marks take none; kerning and ligatures only narrow it), so of a column's texts only those
// whose sum beats the widest shaped so far are shaped; each shaped text's width is kept, and
// digits count as '0' when they are all as wide (one identity number stands for a column).
class DataGrid::Impl::TextWidths {
public:
    explicit TextWidths(const QFont& font) : font_(font), fm_(font)
    {
        const qreal zero = fm_.horizontalAdvance(QLatin1Char('0'));
        sameDigits_ = qAbs(fm_.horizontalAdvance(QStringLiteral("0123456789")) - 10 * zero) < 0.01;
        for (char16_t d = u'1'; d <= u'9'; ++d)
            sameDigits_ = sameDigits_ && fm_.horizontalAdvance(QChar(d)) == zero;
    }
    const QFont& font() const { return font_; }

    // The widest of `texts`, in whole pixels.
    int widest(const QList<QString>& texts)
    {
        std::vector<std::pair<qreal, qsizetype>> byBound;   // widest first
        byBound.reserve(size_t(texts.size()));
        for (qsizetype i = 0; i < texts.size(); ++i)
            byBound.emplace_back(bound(texts[i]), i);
        std::sort(byBound.begin(), byBound.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        qreal best = 0;
        for (const auto& [most, i] : byBound) {
            if (most <= best + 1e-6)
                break;
            best = std::max(best, exact(texts[i]));
        }
        return int(std::ceil(best - 0.001));
    }

private:
    static QString zeroDigits(const QString& t)
    {
        if (std::none_of(t.begin(), t.end(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
            return t;
        QString out = t;
        for (QChar& c : out)
            if (c >= u'1' && c <= u'9')
                c = u'0';
        return out;
    }
    // What the shaped width can reach; a text with a letter outside the table is always shaped.
    qreal bound(const QString& t)
    {
        qreal sum = 0;
        for (QChar c : t) {
            const char16_t u = c.unicode();
            if (u >= kLetters)
                return std::numeric_limits<qreal>::max();
            if (letter_[u] < 0)
                letter_[u] = fm_.horizontalAdvance(c);
            sum += letter_[u];
        }
        return sum;
    }
    qreal exact(const QString& text)
    {
        const QString t = sameDigits_ ? zeroDigits(text) : text;
        auto it = shaped_.constFind(t);
        if (it != shaped_.constEnd())
            return *it;
        if (shaped_.size() > 8192)   // a long-lived grid of ever new texts
            shaped_.clear();
        const qreal w = fm_.horizontalAdvance(t);
        shaped_.insert(t, w);
        return w;
    }

    static constexpr char16_t kLetters = 0x1000;   // Latin, Thai and what lies between
    QFont font_;
    QFontMetricsF fm_;
    bool sameDigits_ = false;
    std::vector<qreal> letter_ = std::vector<qreal>(kLetters, -1.0);
    QHash<QString, qreal> shaped_;
};

DataGrid::Impl::TextWidths& DataGrid::Impl::textWidths() const
{
    if (!widths || widths->font() != view->font())
        widths = std::make_unique<TextWidths>(view->font());
    return *widths;
}

DataGrid::Impl::Impl() = default;
DataGrid::Impl::~Impl() = default;

DataGrid::Impl::SampleWidths DataGrid::Impl::sampleWidths(int c) const
{
    // What a column must show whole: an identity or sequence number, the first word of a name
    // (its title); and what would show its first rows' texts whole.
    QList<QString> whole, first;
    const int rows = std::min(columns->rowCount(), kWidthSampleRows);
    whole.reserve(rows);
    first.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        const QString text = columns->index(r, c).data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        first.append(blank < 0 ? text : text.left(blank));
        whole.append(text);
    }
    TextWidths& tw = textWidths();
    return {tw.widest(first), tw.widest(whole)};
}

int DataGrid::Impl::contentWidth(int c, int firstWords) const
{
    // a row number up to 999999
    int need = firstWords;
    if (columns->columns()[c].rowNumber)
        need = std::max(need, view->fontMetrics().horizontalAdvance(QStringLiteral("999999")));
    need = need > 0 ? need + cellPadding() : 0;
    // and each word of its caption on a line of its own, beside the filter button
    const QFontMetrics hfm = header->fontMetrics();
    int word = 0;
    for (const QString& w : caption(c).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = std::max(word, hfm.horizontalAdvance(w));
    return std::max(need, word + 8 + kHandle + kFilterButton + 4);
}

void DataGrid::Impl::measureColumns()
{
    // A Thai text runs on without blanks, so its first word can be a whole sentence: what a
    // column keeps however tight the grid is stops at an identity number's width.
    const int longestKept = view->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000"));
    const double scale = widthScale();
    const int n = int(columns->columns().size());
    const int firstShown = view->treePosition();
    measured.assign(size_t(n), ColumnWidths{});
    for (int c = 0; c < n; ++c) {
        if (header->isSectionHidden(c))
            continue;
        const table::ColumnDef& def = columns->columns()[c];
        const SampleWidths sample = sampleWidths(c);
        ColumnWidths& m = measured[size_t(c)];
        m.least = contentWidth(c, std::min(sample.firstWords, longestKept));
        if (def.minWidth > 0)
            m.least = std::max(m.least, int(std::lround(def.minWidth * scale)));
        m.whole = std::max(m.least, sample.whole > 0 ? sample.whole + cellPadding() : 0);
        if (c == firstShown && !groupCols.isEmpty()) {   // the group rows' indent
            const int indent = view->indentation() * int(groupCols.size());
            m.least += indent;
            m.whole += indent;
        }
        const int declared = def.width > 0 ? def.width : kDefaultWidth;
        m.declared = std::max(m.whole, int(std::lround(std::max(declared, def.minWidth) * scale)));
    }
}

void DataGrid::Impl::fitColumns()
{
    measureColumns();
    layoutColumns();
}

void DataGrid::Impl::layoutColumns()
{
    // The room the columns share is the view's width. Every column shows its first rows whole
    // when they all fit (and keeps its declared width where there is room for that too).
    // Otherwise, unless the grid must scroll anyway, each keeps what it cannot do without (its caption's words, an identity number,
    // a title) and the rest goes first to the columns that lack least, so that names and codes
    // show whole before a long sentence takes the room; what is left is shared by the columns
    // still cut, by what each lacks. A column the user sized keeps its width.
    const QScopedValueRollback<bool> once(fitting, true);
    const int room = view->viewport()->width();
    laidOutWidth = room;
    struct Column {
        int logical;
        ColumnWidths m;
        int width = 0;
    };
    std::vector<Column> fitted;
    int free = room;
    for (int c : shownColumns()) {
        if (userSized.contains(c) || size_t(c) >= measured.size()) {
            free -= header->sectionSize(c);
            continue;
        }
        fitted.push_back({c, measured[size_t(c)]});
    }
    qint64 least = 0, whole = 0, declared = 0;
    for (const Column& f : fitted) {
        least += f.m.least;
        whole += f.m.whole;
        declared += f.m.declared;
    }
    if (declared <= free) {
        for (Column& f : fitted)
            f.width = f.m.declared;
    } else if (whole <= free) {
        // every text whole; the room left goes back toward the declared widths
        const qint64 spare = free - whole, slack = declared - whole;
        for (Column& f : fitted)
            f.width = f.m.whole + int(qint64(f.m.declared - f.m.whole) * spare / slack);
    } else if (least >= free) {
        // the grid scrolls whatever is cut: each text whole, a long one up to a sixth of the view
        for (Column& f : fitted)
            f.width = std::max(f.m.least, std::min(f.m.whole, room / 6));
    } else {
        qint64 left = free - least;
        std::vector<Column*> byLack;
        for (Column& f : fitted) {
            f.width = f.m.least;
            byLack.push_back(&f);
        }
        std::stable_sort(byLack.begin(), byLack.end(), [](const Column* a, const Column* b) {
            return a->m.whole - a->m.least < b->m.whole - b->m.least;
        });
        qint64 lacking = 0;
        std::vector<Column*> cut;
        for (Column* f : byLack) {
            const int lack = f->m.whole - f->m.least;
            if (lack <= left) {
                f->width = f->m.whole;
                left -= lack;
            } else {
                cut.push_back(f);
                lacking += lack;
            }
        }
        for (Column* f : cut)
            f->width += int(qint64(f->m.whole - f->m.least) * left / lacking);
    }
    for (const Column& f : fitted)
        if (header->sectionSize(f.logical) != f.width)
            header->resizeSection(f.logical, f.width);
    fitting = false;
    view->refreshGeometries();
}

}   // namespace grid
