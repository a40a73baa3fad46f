/*
 * These tests check history::districtPage, which renders each clinic's check runs into one HTML
 * page. Each test builds Run values with run(), renders a page, and parses it back as XML with
 * read() into a tree of Node. Cells are then found by clinic name and data-check attribute.
 * Because the page must also parse as XML, stray markup or bad escaping makes read() report an
 * error, and each test checks that first. html5Report holds the page to HTML5 parsing rules as
 * well. changeKind, countText and levelOf pick a cell's change mark, bold count and shading class.
 */
#include "history/district_page.h"
#include "support/qt_print.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace history;
using namespace Qt::StringLiterals;

namespace {

// The page as an XML reader sees it: elements with their attributes and all the text inside.
struct Node {
    QString name;
    QXmlStreamAttributes attrs;
    // The text of every descendant is included, not just direct text, because read() appends
    // character data to all open elements.
    QString text;
    // Children in document order. Each node owns its subtree.
    std::vector<std::unique_ptr<Node>> kids;

    QString attr(const QString& n) const { return attrs.value(n).toString(); }
    // Classes are split on single spaces, so "chg down" has both chg and down.
    bool hasClass(const QString& c) const { return attr(u"class"_s).split(u' ').contains(c); }
    // Depth-first in document order, with the node itself tested before its children.
    void collect(const std::function<bool(const Node&)>& want, QList<const Node*>& out) const
    {
        if (want(*this))
            out << this;
        for (const auto& k : kids)
            k->collect(want, out);
    }
    QList<const Node*> all(const std::function<bool(const Node&)>& want) const
    {
        QList<const Node*> out;
        collect(want, out);
        return out;
    }
    QList<const Node*> named(const QString& n) const
    {
        return all([&](const Node& e) { return e.name == n; });
    }
    QList<const Node*> classed(const QString& c) const
    {
        return all([&](const Node& e) { return e.hasClass(c); });
    }
};

struct Page {
    // Never null after read(): a failed parse leaves an empty node.
    std::unique_ptr<Node> root;
    QString error;

    // The row of a clinic in the table, by the name shown in its header cell.
    const Node* row(const QString& clinic) const
    {
        for (const Node* body : root->classed(u"clinics"_s)) {
            for (const auto& tr : body->kids) {
                const QList<const Node*> name = tr->classed(u"name"_s);
                if (!name.isEmpty() && name.first()->text == clinic)
                    return tr.get();
            }
        }
        return nullptr;
    }
    // Exactly one td with that data-check must exist, otherwise null. A duplicated cell then fails
    // a test the same way as a missing one. A null row passes through as null.
    const Node* cell(const Node* tr, const QString& check) const
    {
        if (!tr)
            return nullptr;
        const QList<const Node*> cells =
            tr->all([&](const Node& e) { return e.name == u"td"_s && e.attr(u"data-check"_s) == check; });
        return cells.size() == 1 ? cells.first() : nullptr;
    }
    const Node* cell(const QString& clinic, const QString& check) const { return cell(row(clinic), check); }
    const Node* districtRow(const QString& kind) const
    {
        // The district's total and trend rows are told apart by class, and there must be exactly
        // one of each.
        const QList<const Node*> rows = root->all([&](const Node& e) { return e.name == u"tr"_s && e.hasClass(kind); });
        return rows.size() == 1 ? rows.first() : nullptr;
    }
};

Page read(const QString& html)
{
    Page page;
    QXmlStreamReader x(html);
    // Elements still open, innermost last. The raw pointers stay valid because each node is owned
    // by its parent or by page.root.
    std::vector<Node*> open;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto n = std::make_unique<Node>();
            n->name = x.name().toString();
            n->attrs = x.attributes();
            Node* raw = n.get();
            // The first start element becomes the root, and every later one becomes a child of the
            // innermost open element.
            if (open.empty())
                page.root = std::move(n);
            else
                open.back()->kids.push_back(std::move(n));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // The text goes to every open element. For example, a failed cell whose note number
            // "1" sits in a child reads "ผิดพลาด1".
            for (Node* o : open)
                o->text += x.text();
            break;
        default:
            break;
        }
    }
    if (x.hasError())
        page.error = u"%1 at %2:%3"_s.arg(x.errorString()).arg(x.lineNumber()).arg(x.columnNumber());
    // An empty root keeps later lookups from dereferencing null. They simply find nothing.
    if (!page.root)
        page.root = std::make_unique<Node>();
    return page;
}

// What an HTML5 parser (html5lib, through Debian's interpreter) finds wrong with the page, and
// the encoding it reads it in: "encoding utf-8" alone when all is well.
QString html5Report(const QString& html)
{
    QProcess p;
    // The script reads the page as bytes from standard input. It prints the detected encoding,
    // then one line per parse error with its position, code and data.
    p.start(u"/usr/bin/python3"_s,
            {u"-c"_s,
             u"import sys, html5lib\n"
             "p = html5lib.HTMLParser()\n"
             "p.parse(sys.stdin.buffer.read())\n"
             "print('encoding', p.documentEncoding)\n"
             "for pos, code, data in p.errors: print(pos, code, data)\n"_s});
    p.write(html.toUtf8());
    // Closing the write channel gives the parser its end of input. Without it the script would
    // keep reading until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "html5lib could not run: " << p.readAllStandardError().toStdString();
        // The empty result never equals Ok, so the comparing test fails as well.
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

const QString Ok = u"encoding utf-8"_s;

// Every day is in January 2027, at minute 30 of the given hour (02:30 by default).
QDateTime day(int d, int hour = 2)
{
    return QDateTime(QDate(2027, 1, d), QTime(hour, 30));
}

history::Run run(const QString& clinic, const QDateTime& at, const QString& check, int rows, const QString& error = {})
{
    Run r;
    r.clinic = clinic;
    r.ranAt = at;
    r.check = check;
    // The title is derived from the check id by upper-casing it, so tests need not give one. The
    // duration is fixed at 0.1 seconds.
    r.title = check.toUpper();
    r.rows = rows;
    r.error = error;
    r.seconds = 0.1;
    return r;
}

// Each entry gives the id used as data-check, the title shown with class t, and the explanation
// shown with class x.
const QList<PageCheck> TwoChecks = {{u"deaths-living"_s, u"ทะเบียนผู้เสียชีวิต"_s, u"ผู้เสียชีวิตที่ยังนับเป็นประชากร"_s},
                                    {u"monk-status"_s, u"สถานภาพพระ"_s, u"พระที่สถานภาพสมรสไม่ใช่สมณะ"_s}};
// Shown on the page in the Buddhist era: 2027 + 543 = 2570.
const QDateTime MadeAt(QDate(2027, 1, 15), QTime(8, 5));

// The first class of the change mark other than "chg" is returned, so "chg down" gives "down". A
// missing or doubled mark gives a text that no expected kind equals.
QString changeKind(const Node* cell)
{
    const QList<const Node*> chg = cell->classed(u"chg"_s);
    if (chg.size() != 1)
        return u"(no change mark)"_s;
    for (const QString& c : chg.first()->attr(u"class"_s).split(u' '))
        if (c != u"chg"_s)
            return c;
    return {};
}

QString countText(const Node* cell)
{
    const QList<const Node*> b = cell->named(u"b"_s);
    // Empty unless the cell has exactly one b element.
    return b.size() == 1 ? b.first()->text : QString();
}

QString levelOf(const Node* cell)
{
    // The first class starting with "lv" is returned, or empty when the cell is not shaded.
    for (const QString& c : cell->attr(u"class"_s).split(u' '))
        if (c.startsWith(u"lv"_s))
            return c;
    return {};
}

}   // namespace

TEST(DistrictPage, ReadsAsHtmlAndAsXmlAndFetchesNothing)
{
    // The runs produce a count, a change, a failed check, a clinic that failed as a whole, and,
    // with บ้านใหม่, a clinic never run. So every kind of cell is on the page while it is checked
    // to load nothing from outside.
    const QList<history::Run> runs = {run(u"บ้านนา"_s, day(1), u"deaths-living"_s, 12),
                                      run(u"บ้านนา"_s, day(2), u"deaths-living"_s, 9),
                                      run(u"บ้านนา"_s, day(2), u"monk-status"_s, -1, u"Lost connection"_s),
                                      run(u"บ้านดอน"_s, day(2), {}, -1, u"Can't connect to server"_s)};
    const QString html =
        districtPage(u"อำเภอตัวอย่าง"_s, TwoChecks, {u"บ้านนา"_s, u"บ้านดอน"_s, u"บ้านใหม่"_s}, runs, MadeAt);

    const Page page = read(html);
    ASSERT_EQ(page.error, QString());
    EXPECT_EQ(html5Report(html), Ok);
    EXPECT_EQ(page.root->name, u"html"_s);
    EXPECT_EQ(page.root->attr(u"lang"_s), u"th"_s);
    for (const QString& fetching : {u"script"_s, u"link"_s, u"img"_s, u"iframe"_s, u"object"_s, u"embed"_s, u"base"_s})
        EXPECT_TRUE(page.root->named(fetching).isEmpty()) << fetching.toStdString();
    // Even inline style attributes are refused. Every style must sit in the single style element
    // checked below.
    const QList<const Node*> linking = page.root->all([](const Node& e) {
        return e.attrs.hasAttribute(u"src"_s) || e.attrs.hasAttribute(u"href"_s) || e.attrs.hasAttribute(u"style"_s);
    });
    EXPECT_TRUE(linking.isEmpty());
    const QList<const Node*> styles = page.root->named(u"style"_s);
    ASSERT_EQ(styles.size(), 1);
    for (const QString& fetching : {u"url("_s, u"@import"_s, u"@font-face"_s})
        EXPECT_FALSE(styles.first()->text.contains(fetching, Qt::CaseInsensitive)) << fetching.toStdString();
    // printed: A4, the header on every page, no row split across two
    EXPECT_TRUE(styles.first()->text.contains(u"size: A4 landscape"_s));
    EXPECT_TRUE(styles.first()->text.contains(u"thead { display: table-header-group; }"_s));
    EXPECT_TRUE(styles.first()->text.contains(u"tr { break-inside: avoid;"_s));
}

TEST(DistrictPage, OutsideTextShowsAsText)
{
    // The clinic, the heading and the check's fields all hold markup that would open elements if
    // written unescaped.
    const QString clinic = u"<script>alert('x')</script> & \"บ้าน\""_s;
    const QString heading = u"</title><script>alert(1)</script>"_s;
    const QList<PageCheck> checks = {
        {u"a<b>"_s, u"</td></tr></table>ชื่อ"_s, u"<img src=x onerror=alert(1)> ใช้ &amp; แก้"_s}};
    // a control character, a noncharacter and a lone surrogate: none can stand in HTML or XML
    QString error = u"<b>Table</b> 'x' \x01 \uFFFF end"_s;
    error += QChar(0xD800);
    const QList<history::Run> runs = {run(clinic, day(3), u"a<b>"_s, -1, error)};
    const QString html = districtPage(heading, checks, {clinic}, runs, MadeAt);

    const Page page = read(html);
    ASSERT_EQ(page.error, QString());
    EXPECT_EQ(html5Report(html), Ok);
    for (const QString& injected : {u"script"_s, u"img"_s})
        EXPECT_TRUE(page.root->named(injected).isEmpty()) << injected.toStdString();
    EXPECT_EQ(page.root->named(u"title"_s).first()->text, heading);
    EXPECT_EQ(page.root->named(u"h1"_s).first()->text, heading);
    ASSERT_NE(page.row(clinic), nullptr);
    EXPECT_EQ(page.root->classed(u"check"_s).first()->classed(u"t"_s).first()->text, checks[0].title);
    EXPECT_EQ(page.root->classed(u"x"_s).first()->text, checks[0].explanation);
    const Node* cell = page.cell(clinic, u"a<b>"_s);
    ASSERT_NE(cell, nullptr);
    // The control character, the noncharacter and the lone surrogate each become U+FFFD, while the
    // markup stays as visible text.
    EXPECT_EQ(cell->attr(u"title"_s), u"<b>Table</b> 'x' \uFFFD \uFFFD end\uFFFD"_s);
    const Node* note = page.root->classed(u"notes"_s).first()->named(u"li"_s).first();
    EXPECT_EQ(note->text, u"<b>Table</b> 'x' \uFFFD \uFFFD end\uFFFD"_s);
    // No child elements means the error's <b> became text and not an element.
    EXPECT_TRUE(note->kids.empty());
}

TEST(DistrictPage, ChangeSinceTheClinicsPreviousCount)
{
    struct Case {
        QString clinic;
        QList<int> counts;   // oldest first, one a day; -1: the check failed
        QString kind;
        QString count;
        QString change;
    };
    // "last time failed" compares 6 with 9, the last count that succeeded, and not with the
    // failure. Counts of 1,000 and up get comma separators.
    const QList<Case> cases = {
        {u"fewer"_s, {10, 7}, u"down"_s, u"7"_s, u"▼3"_s},
        {u"more"_s, {7, 1007}, u"up"_s, u"1,007"_s, u"▲1,000"_s},
        {u"the same"_s, {5, 5}, u"same"_s, u"5"_s, u"±0"_s},
        {u"first run"_s, {4}, u"none"_s, u"4"_s, u"–"_s},
        {u"last time failed"_s, {9, -1, 6}, u"down"_s, u"6"_s, u"▼3"_s},
        {u"all corrected"_s, {12, 0}, u"down"_s, u"0"_s, u"▼12"_s},
    };
    QList<history::Run> runs;
    QStringList clinics;
    for (const Case& c : cases) {
        clinics << c.clinic;
        // Counts are laid one a day, ending on day 9: day(10 - size + i). For example, {9, -1, 6}
        // lands on days 7, 8 and 9, and the -1 run gets the error "gone".
        for (qsizetype i = 0; i < c.counts.size(); ++i)
            runs << run(c.clinic, day(int(10 - c.counts.size() + i)), u"deaths-living"_s, c.counts[i],
                        c.counts[i] < 0 ? u"gone"_s : QString());
    }
    const Page page = read(districtPage(u"อำเภอ"_s, TwoChecks, clinics, runs, MadeAt));
    ASSERT_EQ(page.error, QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clinic.toStdString());
        const Node* cell = page.cell(c.clinic, u"deaths-living"_s);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(countText(cell), c.count);
        EXPECT_EQ(changeKind(cell), c.kind);
        EXPECT_EQ(cell->classed(u"chg"_s).first()->text, c.change);
    }
    // the clinics together: their latest counts, and the change of those with one before
    const Node* total = page.cell(page.districtRow(u"total"_s), u"deaths-living"_s);
    ASSERT_NE(total, nullptr);
    // The latest counts are 7+1007+5+4+6+0 = 1029. The change leaves out the first-run clinic:
    // before 10+7+5+9+12 = 43, now 7+1007+5+6+0 = 1025, so up 982.
    EXPECT_EQ(countText(total), u"1,029"_s);
    EXPECT_EQ(total->classed(u"chg"_s).first()->text, u"▲982"_s);

    // the colours the page gives each kind of change
    const QString style = page.root->named(u"style"_s).first()->text;
    EXPECT_TRUE(style.contains(u".chg.down { color: #0f6a2c; }"_s));
    EXPECT_TRUE(style.contains(u".chg.up { color: #a0101a;"_s));
}

TEST(DistrictPage, AFailedCheckShowsItsErrorNotANumber)
{
    const QString missing = u"Table 'hosxp_pcu.result_audit_ruvo' doesn't exist"_s;
    const QList<history::Run> runs = {run(u"A"_s, day(4), u"deaths-living"_s, -1, missing),
                                      run(u"A"_s, day(4), u"monk-status"_s, 3),
                                      run(u"B"_s, day(4), u"deaths-living"_s, -1, missing),
                                      run(u"B"_s, day(4), u"monk-status"_s, -1, u"Lost connection to server"_s),
                                      run(u"C"_s, day(3), u"deaths-living"_s, 8),
                                      run(u"C"_s, day(4), {}, -1, u"Access denied for user 'report'"_s),
                                      run(u"E"_s, day(4), u"deaths-living"_s, 5)};
    const Page page = read(districtPage(u"อำเภอ"_s, TwoChecks, {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}, runs, MadeAt));
    ASSERT_EQ(page.error, QString());

    struct Failed {
        QString clinic, check, note;
    };
    // A and B share one error text for deaths-living, so both get note 1. B's other error comes
    // next as note 2.
    for (const Failed& f : {Failed{u"A"_s, u"deaths-living"_s, u"1"_s}, Failed{u"B"_s, u"deaths-living"_s, u"1"_s},
                            Failed{u"B"_s, u"monk-status"_s, u"2"_s}}) {
        SCOPED_TRACE((f.clinic + u' ' + f.check).toStdString());
        const Node* cell = page.cell(f.clinic, f.check);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->hasClass(u"failed"_s));
        // The cell's text is the word followed by the note number, because Node text includes its
        // children's.
        EXPECT_EQ(cell->text, u"ผิดพลาด"_s + f.note);
        EXPECT_TRUE(cell->named(u"b"_s).isEmpty());
        EXPECT_TRUE(cell->classed(u"chg"_s).isEmpty());
    }
    // one note for each error text, numbered as first shown
    QStringList notes;
    for (const Node* li : page.root->classed(u"notes"_s).first()->named(u"li"_s))
        notes << li->text;
    EXPECT_EQ(notes, QStringList({missing, u"Lost connection to server"_s}));

    // a clinic that could not be counted at all says why across its row; one never counted says so
    const QList<const Node*> cRow = page.row(u"C"_s)->named(u"td"_s);
    // C's latest run carries no check and an error. That gives one cell spanning both checks, and
    // C's earlier count of 8 on day 3 is not shown.
    ASSERT_EQ(cRow.size(), 1);
    EXPECT_EQ(cRow.first()->attr(u"colspan"_s), u"2"_s);
    EXPECT_EQ(cRow.first()->text, u"ตรวจไม่ได้: Access denied for user 'report'"_s);
    const QList<const Node*> dRow = page.row(u"D"_s)->named(u"td"_s);
    ASSERT_EQ(dRow.size(), 1);
    EXPECT_EQ(dRow.first()->text, u"ยังไม่มีผลการตรวจ"_s);

    // the total is of the clinics that counted
    EXPECT_EQ(countText(page.cell(page.districtRow(u"total"_s), u"deaths-living"_s)), u"5"_s);
    EXPECT_EQ(countText(page.cell(page.districtRow(u"total"_s), u"monk-status"_s)), u"3"_s);
}

TEST(DistrictPage, EachClinicShowsItsOwnLatestRun)
{
    // out of order, as a store might give them; clinic Z and check "other" are not on the page
    const QList<history::Run> runs = {
        run(u"B"_s, day(3), u"deaths-living"_s, 30),  run(u"A"_s, day(5, 14), u"deaths-living"_s, 4),
        run(u"B"_s, day(1), u"monk-status"_s, 2),     run(u"A"_s, day(1), u"deaths-living"_s, 40),
        run(u"Z"_s, day(6), u"deaths-living"_s, 500), run(u"A"_s, day(5, 14), u"other"_s, 77),
        run(u"B"_s, day(1), u"deaths-living"_s, 33),  run(u"A"_s, day(5, 14), u"monk-status"_s, 1)};
    const Page page = read(districtPage(u"อำเภอ"_s, TwoChecks, {u"A"_s, u"B"_s}, runs, MadeAt));
    ASSERT_EQ(page.error, QString());

    // A's latest run is day 5 at 14:30, with 4 against 40 on day 1, so down 36. Z and the check
    // "other" are dropped because they are not in the page's lists.
    EXPECT_EQ(countText(page.cell(u"A"_s, u"deaths-living"_s)), u"4"_s);
    EXPECT_EQ(page.cell(u"A"_s, u"deaths-living"_s)->classed(u"chg"_s).first()->text, u"▼36"_s);
    EXPECT_EQ(countText(page.cell(u"B"_s, u"deaths-living"_s)), u"30"_s);
    // B's latest run is day 3: 30 against 33 on day 1, down 3.
    EXPECT_EQ(page.cell(u"B"_s, u"deaths-living"_s)->classed(u"chg"_s).first()->text, u"▼3"_s);
    // B's latest run had no monk-status: not the older count
    const Node* notRun = page.cell(u"B"_s, u"monk-status"_s);
    ASSERT_NE(notRun, nullptr);
    EXPECT_TRUE(notRun->hasClass(u"notrun"_s));
    EXPECT_EQ(notRun->text, u"—"_s);

    // when each clinic was counted, in the Thai calendar; B is behind the others
    const Node* aWhen = page.row(u"A"_s)->classed(u"when"_s).first();
    const Node* bWhen = page.row(u"B"_s)->classed(u"when"_s).first();
    EXPECT_EQ(aWhen->text, u"5 ม.ค. 2570 14:30"_s);
    EXPECT_FALSE(aWhen->hasClass(u"stale"_s));
    EXPECT_EQ(bWhen->text, u"3 ม.ค. 2570 02:30"_s);
    // B's latest run on day 3 is older than A's on day 5, so B's time is marked stale.
    EXPECT_TRUE(bWhen->hasClass(u"stale"_s));

    EXPECT_EQ(page.row(u"Z"_s), nullptr);
    EXPECT_EQ(page.root->all([](const Node& e) { return e.attr(u"data-check"_s) == u"other"_s; }).size(), 0);
    EXPECT_EQ(page.root->classed(u"check"_s).size(), 2);
}

TEST(DistrictPage, CellsShadeByHowFarTheCountIsFromZero)
{
    // The shade rises with each power of ten: 0 is lv0, 1–9 lv1, 10–99 lv2, 100–999 lv3, and 1000
    // and up lv4.
    const QList<std::pair<int, QString>> cases = {{0, u"lv0"_s},   {1, u"lv1"_s},    {9, u"lv1"_s},
                                                  {10, u"lv2"_s},  {99, u"lv2"_s},   {100, u"lv3"_s},
                                                  {999, u"lv3"_s}, {1000, u"lv4"_s}, {123456, u"lv4"_s}};
    QList<history::Run> runs;
    QStringList clinics;
    for (const auto& [rows, level] : cases) {
        // Each clinic is named by its own count, so the trace and the lookup say which case
        // failed.
        clinics << QString::number(rows);
        runs << run(clinics.last(), day(2), u"deaths-living"_s, rows);
    }
    const Page page = read(districtPage(u"อำเภอ"_s, TwoChecks, clinics, runs, MadeAt));
    ASSERT_EQ(page.error, QString());
    for (const auto& [rows, level] : cases) {
        SCOPED_TRACE(rows);
        const Node* cell = page.cell(QString::number(rows), u"deaths-living"_s);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(levelOf(cell), level);
    }
    EXPECT_EQ(countText(page.cell(u"123456"_s, u"deaths-living"_s)), u"123,456"_s);
}

TEST(DistrictPage, TrendTotalsTheClinicsDayByDay)
{
    // C starts counting on day 2, so the line starts there; B's failed day 3 keeps its count of
    // day 1; A's second count of day 2 is the one of that day
    const QList<history::Run> runs = {
        run(u"A"_s, day(1), u"deaths-living"_s, 10),   run(u"B"_s, day(1), u"deaths-living"_s, 20),
        run(u"A"_s, day(2, 8), u"deaths-living"_s, 8), run(u"A"_s, day(2, 15), u"deaths-living"_s, 5),
        run(u"C"_s, day(2), u"deaths-living"_s, 1),    run(u"B"_s, day(3), u"deaths-living"_s, -1),
        run(u"B"_s, day(4), u"deaths-living"_s, 10),   run(u"A"_s, day(4), u"monk-status"_s, -1)};
    const Page page = read(districtPage(u"อำเภอ"_s, TwoChecks, {u"A"_s, u"B"_s, u"C"_s}, runs, MadeAt));
    ASSERT_EQ(page.error, QString());

    const Node* trend = page.cell(page.districtRow(u"trend"_s), u"deaths-living"_s);
    ASSERT_NE(trend, nullptr);
    const QList<const Node*> svg = trend->named(u"svg"_s);
    ASSERT_EQ(svg.size(), 1);
    // Day 2 totals A's later count 5, B's 20 from day 1 and C's 1, which is 26. Day 4 is 5+10+1 =
    // 16. The day-3 failure of B keeps 20, so that day is 26 too.
    EXPECT_EQ(svg.first()->named(u"title"_s).first()->text, u"2 ม.ค. 2570 – 4 ม.ค. 2570: 26, 16"_s);
    EXPECT_EQ(svg.first()->named(u"polyline"_s).first()->attr(u"points"_s).split(u' ').size(), 2);
    // The end mark is "down" because the line ends at 16, below its start of 26.
    EXPECT_TRUE(svg.first()->named(u"circle"_s).first()->hasClass(u"down"_s));

    // a check never counted has no line
    const Node* none = page.cell(page.districtRow(u"trend"_s), u"monk-status"_s);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->named(u"svg"_s).isEmpty());
}

TEST(DistrictPage, MadeOnAThaiDate)
{
    // No clinics and no runs still make a page that parses, with its date written out in Thai.
    const Page page = read(districtPage(u"อำเภอ"_s, TwoChecks, {}, {}, MadeAt));
    ASSERT_EQ(page.error, QString());
    EXPECT_TRUE(page.root->classed(u"made"_s).first()->text.startsWith(u"จัดทำเมื่อวันที่ 15 มกราคม 2570 เวลา 08:05 น."_s));
}

// Where records are followed a cell is the open work (rows less those set aside, with the number
// set aside beside it) and its change is the open count's; a list is shown plain; a clinic says
// how long its oldest open record has waited.
TEST(DistrictPage, ShowsOpenWorkAndListsPlain)
{
    // The fourth field, false, makes the population check a list, which the page shows plain.
    const QList<PageCheck> checks = {TwoChecks[0], {u"population"_s, u"ประชากร"_s, u"รายชื่อ"_s, false}};
    // A followed run carries its open and accepted counts and the time of its oldest open record,
    // next to the plain row count.
    const auto followed = [](const QDateTime& at, int rows, int open, int accepted, const QDateTime& oldest) {
        history::Run r = run(u"A"_s, at, u"deaths-living"_s, rows);
        r.follows = true;
        r.open = open;
        r.accepted = accepted;
        r.oldestOpen = oldest;
        return r;
    };
    // On day 21, A has 10 rows with 3 set aside, leaving 7 open, against 9 open on day 1. That
    // gives 7, down 2, ✓3, and shade lv1. Its oldest open record dates from day 1, 20 days before
    // that run.
    const QList<history::Run> runs = {followed(day(1), 9, 9, 0, day(1)), followed(day(21), 10, 7, 3, day(1)),
                                      run(u"A"_s, day(21), u"population"_s, 500),
                                      run(u"B"_s, day(21), u"deaths-living"_s, 4)};
    const QString html = districtPage(u"อำเภอ"_s, checks, {u"A"_s, u"B"_s}, runs, MadeAt);
    const Page page = read(html);
    ASSERT_EQ(page.error, QString());
    const Node* cell = page.cell(u"A"_s, u"deaths-living"_s);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(countText(cell), u"7"_s);
    EXPECT_EQ(cell->classed(u"chg"_s).first()->text, u"▼2"_s);
    ASSERT_EQ(cell->classed(u"acc"_s).size(), 1);
    EXPECT_EQ(cell->classed(u"acc"_s).first()->text, u"✓3"_s);
    EXPECT_EQ(levelOf(cell), u"lv1"_s);

    const Node* list = page.cell(u"A"_s, u"population"_s);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(countText(list), u"500"_s);
    // A list cell and the list's total get no shade at all.
    EXPECT_EQ(levelOf(list), QString());
    EXPECT_EQ(levelOf(page.cell(page.districtRow(u"total"_s), u"population"_s)), QString());
    // the total sums open work: 7 of A and the 4 rows of B, which does not follow records
    EXPECT_EQ(countText(page.cell(page.districtRow(u"total"_s), u"deaths-living"_s)), u"11"_s);
    EXPECT_EQ(html.count(u"ค้างนานสุด 20 วัน"_s), 1);
}
