// The pages of a list, laid out once: where rows and texts go, and that the print preview's
// painter and the PDF file draw those very pages.
#include "platform/print/grid_printer.h"
#include "platform/print/page_layout.h"
#include "platform/print/text_shaper.h"
#include "support/recording_printer.h"
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

namespace {

table::ShownRow dataRow(const QVariantList& values)
{
    table::ShownRow r;
    r.values = values;
    return r;
}

table::ShownRow groupRow(int level, const QString& text)
{
    table::ShownRow r;
    r.isGroup = true;
    r.level = level;
    r.groupText = text;
    return r;
}

const QStringList kFirstNames = {QStringLiteral("สมชาย"), QStringLiteral("แก้วมณี"), QStringLiteral("น้ำฝน"),
                                 QStringLiteral("ใจดีมีสุข"), QStringLiteral("ผู้ใหญ่")};

// A list of people: row number, identity number, title, name, a date.
table::GridSnapshot people(int rows)
{
    table::GridSnapshot s;
    s.captions = {QStringLiteral("ลำดับ"), QStringLiteral("เลขบัตรประจำตัว"), QStringLiteral("คำนำหน้า"),
                  QStringLiteral("ชื่อ"), QStringLiteral("วันเกิด")};
    for (int i = 1; i <= rows; ++i)
        s.rows << dataRow({qlonglong(i), QStringLiteral("31005%1").arg(i, 8, 10, QLatin1Char('0')),
                           i % 2 ? QStringLiteral("ด.ช.") : QStringLiteral("นาง"), kFirstNames[i % kFirstNames.size()],
                           QDate(2018, 3, 1 + i % 28)});
    return s;
}

table::GridSnapshot grouped()
{
    table::GridSnapshot s;
    s.captions = {QStringLiteral("ลำดับ"), QStringLiteral("ชื่อ"), QStringLiteral("อายุ")};
    int n = 0;
    for (const QString& sex : {QStringLiteral("ชาย"), QStringLiteral("หญิง")}) {
        s.rows << groupRow(0, QStringLiteral("เพศ : %1 (40)").arg(sex));
        for (int type = 1; type <= 2; ++type) {
            s.rows << groupRow(1, QStringLiteral("ประเภท : %1 (20)").arg(type));
            for (int i = 0; i < 20; ++i, ++n)
                s.rows << dataRow({qlonglong(n + 1), kFirstNames[n % kFirstNames.size()], qlonglong(20 + n % 50)});
        }
    }
    return s;
}

table::GridSnapshot empty()
{
    table::GridSnapshot s;
    s.captions = {QStringLiteral("เลขบัตรประจำตัว"), QStringLiteral("ชื่อ")};
    return s;
}

// Names longer than their share of the page wrap; one is longer than a whole page holds.
table::GridSnapshot longNames()
{
    table::GridSnapshot s;
    s.captions = {QStringLiteral("ลำดับ"), QStringLiteral("ชื่อ"), QStringLiteral("หมายเหตุ")};
    for (int i = 1; i <= 12; ++i)
        s.rows << dataRow({qlonglong(i), QStringLiteral("ศรีสุวรรณวัฒนากุลชัยมงคล").repeated(i % 4 + 1),
                           QStringLiteral("บ้านเลขที่ %1 หมู่ที่ 4 ตำบลในเมือง").arg(i).repeated(i % 3 + 1)});
    s.rows.insert(5, dataRow({qlonglong(99), QStringLiteral("ยาวมาก ").repeated(2500), QStringLiteral("x")}));
    return s;
}

// Sixteen columns: the identity number gets less room than its thirteen digits.
table::GridSnapshot narrowNumber()
{
    table::GridSnapshot s;
    s.captions << QStringLiteral("เลขบัตรประจำตัว");
    for (int c = 1; c < 16; ++c)
        s.captions << QStringLiteral("คอลัมน์ที่ %1 ของตาราง").arg(c);
    for (int i = 1; i <= 30; ++i) {
        QVariantList v{QStringLiteral("%1").arg(3100500000000LL + i)};
        for (int c = 1; c < 16; ++c)
            v << QStringLiteral("ค่า%1ของแถว%2ที่ยาวพอควร").arg(c).arg(i);
        s.rows << dataRow(v);
    }
    return s;
}

struct ListCase {
    const char* name;
    table::GridSnapshot (*make)();
};

const ListCase kLists[] = {
    {"short", [] { return people(5); }}, {"long", [] { return people(150); }}, {"grouped", grouped}, {"empty", empty},
    {"long_names", longNames},           {"narrow_number", narrowNumber},
};

print::PageTitle title()
{
    return {QStringLiteral("ข้อมูลผู้ให้บริการ"), QStringLiteral("คำนำหน้าไม่ตรงกับเพศ"),
            QDateTime(QDate(2026, 1, 15), QTime(9, 5))};
}

QList<print::Page> pagesOf(const table::GridSnapshot& snap)
{
    print::TextShaper shaper;
    print::SnapshotRows rows(snap);
    print::PageLayout layout(rows, title(), shaper);
    QList<print::Page> pages;
    for (int i = 0; i < layout.pageCount(); ++i)
        pages << layout.page(i);
    return pages;
}

QStringList wordsOf(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

struct PdfWord {
    QRectF box;
    QString text;
};

// Every word of every page and where it is, as poppler's pdftotext reads them.
QList<QList<PdfWord>> pdfWords(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read " << path.toStdString();
        return {};
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression page(QStringLiteral("<page [^>]*>(.*?)</page>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">(.*?)</word>"));
    QList<QList<PdfWord>> pages;
    for (const auto& pm : page.globalMatch(html)) {
        QList<PdfWord> words;
        for (const auto& wm : word.globalMatch(pm.captured(1)))
            words.append({QRectF(QPointF(wm.captured(1).toDouble(), wm.captured(2).toDouble()),
                                 QPointF(wm.captured(3).toDouble(), wm.captured(4).toDouble())),
                          QTextDocumentFragment::fromHtml(wm.captured(5)).toPlainText()});
        pages << words;
    }
    return pages;
}

class ListPages : public ::testing::TestWithParam<ListCase> { };

// Every row is on exactly one page, in order; no row ends below the page's foot, and no text
// of a row leaves its row; a page ends only where its next row would not fit.
TEST_P(ListPages, EveryRowOnOnePageAndNoneBelowTheFoot)
{
    const table::GridSnapshot snap = GetParam().make();
    print::TextShaper shaper;
    const QList<print::Page> pages = pagesOf(snap);
    ASSERT_FALSE(pages.isEmpty());
    int next = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const print::Page& page = pages[p];
        EXPECT_TRUE(!page.rows.isEmpty() || snap.rows.isEmpty()) << "no empty page";
        for (const print::PlacedRow& row : page.rows) {
            EXPECT_EQ(row.index, next++);
            EXPECT_LE(row.box.bottom(), page.foot + 1e-6) << "row " << row.index << " ends below the foot";
        }
        for (const print::PlacedText& t : page.texts()) {
            const QRectF line(t.origin.x(), t.origin.y() - shaper.ascent(t.style), shaper.advance(t.style, t.text),
                              shaper.lineHeight(t.style));
            if (line.top() >= page.foot - 1e-6)
                continue;   // the page number
            EXPECT_LE(line.bottom(), page.foot + 1e-6) << t.text.toStdString();
            EXPECT_LE(line.right(), page.paper.width() - 28) << t.text.toStdString();
            for (const print::PlacedRow& row : page.rows)
                if (row.box.contains(t.origin)) {
                    EXPECT_GE(line.top(), row.box.top() - 1e-6) << t.text.toStdString();
                    EXPECT_LE(line.bottom(), row.box.bottom() + 1e-6) << t.text.toStdString();
                }
        }
        if (p + 1 < pages.size()) {
            EXPECT_GT(page.rows.last().box.bottom() + pages[p + 1].rows.first().box.height(), page.foot)
                << "the next row would have fitted";
        }
    }
    EXPECT_EQ(next, snap.rows.size());
}

QString described(const print::PlacedText& t)
{
    return QStringLiteral("%1 at (%2, %3)").arg(t.text).arg(t.origin.x(), 0, 'f', 1).arg(t.origin.y(), 0, 'f', 1);
}

// The same texts at the same places, give or take a pixel of the printer (a tenth of a point).
void expectSameTexts(QList<print::PlacedText> drawn, QList<print::PlacedText> laid)
{
    const auto order = [](const print::PlacedText& a, const print::PlacedText& b) {
        return std::make_tuple(a.text, a.origin.y(), a.origin.x())
            < std::make_tuple(b.text, b.origin.y(), b.origin.x());
    };
    std::sort(drawn.begin(), drawn.end(), order);
    std::sort(laid.begin(), laid.end(), order);
    ASSERT_EQ(drawn.size(), laid.size());
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        const bool same = drawn[i].text == laid[i].text && qAbs(drawn[i].origin.x() - laid[i].origin.x()) < 0.15
            && qAbs(drawn[i].origin.y() - laid[i].origin.y()) < 0.15;
        EXPECT_TRUE(same) << described(drawn[i]).toStdString() << " drawn, " << described(laid[i]).toStdString()
                          << " laid out";
    }
}

// The preview's painter and the PDF draw the same pages: as many, each with the same texts at
// the same places (what the layout put there).
TEST_P(ListPages, PreviewAndPdfShowTheSamePages)
{
    const table::GridSnapshot snap = GetParam().make();
    const QList<print::Page> pages = pagesOf(snap);

    testsupport::RecordingPrinter printer;
    EXPECT_EQ(print::printSnapshot(snap, title(), printer), pages.size());
    ASSERT_EQ(printer.pages().size(), pages.size());
    const qreal toPoints = 72.0 / printer.resolution();
    const QPointF margin = printer.pageLayout().paintRect(QPageLayout::Point).topLeft();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    print::writePdf(snap, title(), path);
    const QList<QList<PdfWord>> pdf = pdfWords(path);
    ASSERT_EQ(pdf.size(), pages.size());

    for (qsizetype p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        // the preview: each line of text where the layout put it
        QList<print::PlacedText> drawn;
        for (const testsupport::RecordedPage::Text& t : printer.pages()[p].texts)
            drawn.append({print::TextStyle::Body, t.baseline * toPoints + margin, t.text, {}});
        expectSameTexts(drawn, pages[p].texts());

        // the PDF: the words a reader finds, and each text's first word where the layout put it
        QStringList found, expected;
        // a text a reader takes whole (Thai) comes as one word, blanks and all
        for (const PdfWord& w : pdf[p])
            found << wordsOf(w.text);
        for (const print::PlacedText& t : pages[p].texts()) {
            const QStringList words = wordsOf(t.searchText);
            expected << words;
            if (words.isEmpty())
                continue;
            const bool placed = std::any_of(pdf[p].cbegin(), pdf[p].cend(), [&](const PdfWord& w) {
                return wordsOf(w.text).value(0) == words.first() && qAbs(w.box.left() - t.origin.x()) < 1
                    && w.box.top() < t.origin.y() && w.box.bottom() > t.origin.y();
            });
            EXPECT_TRUE(placed) << described(t).toStdString();
        }
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected);
    }
}

// The rules of a page are those of its own rows, though the file keeps a page's frame once for
// every page that repeats it: under the last row of the last page there is no line.
TEST(PdfPages, EachPageHasTheRulesOfItsOwnRows)
{
    const table::GridSnapshot snap = people(150);
    const QList<print::Page> pages = pagesOf(snap);
    ASSERT_GE(pages.size(), 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rules.pdf"));
    print::writePdf(snap, title(), path);
    constexpr int kDpi = 144;
    for (const int p : {1, int(pages.size())}) {
        SCOPED_TRACE(p);
        const QString prefix = dir.filePath(QStringLiteral("page"));
        QProcess render;
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"), QString::number(p),
                      QStringLiteral("-l"), QString::number(p), QStringLiteral("-singlefile"), QStringLiteral("-gray"),
                      QStringLiteral("-png"), path, prefix});
        ASSERT_TRUE(render.waitForFinished(60000));
        const QImage image(prefix + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull());
        const print::Page& page = pages[p - 1];
        // down the middle of the first column, from the last row's foot to the page's
        const QRectF last = page.rows.last().box;
        const int x = int((last.left() + 10) * kDpi / 72);
        auto ink = [&](qreal from, qreal to) {
            int darkest = 255;
            for (int y = int(from * kDpi / 72); y <= int(to * kDpi / 72); ++y)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
            return darkest;
        };
        EXPECT_LT(ink(last.bottom() - 1, last.bottom() + 1), 160) << "the line under the last row";
        EXPECT_GT(ink(last.bottom() + 2, page.foot), 240) << "nothing under it";
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, ListPages, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<ListCase>& i) { return std::string(i.param.name); });

}   // namespace
