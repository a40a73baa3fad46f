// How the grid sizes its columns: identity numbers, row numbers and titles whole, the widest
// text of the first rows, and the room a grid has shared by what each column's texts need.
#include "grid_widget_fixture.h"
#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>
#include <random>
#include <utility>
#include <vector>

using namespace gridtest;

// What a column must show whole: identity numbers, a row number up to 999999, the title that
// starts a name; in each window font, also with the group rows' indent in front.
TEST(GridWidths, ColumnsShowIdsNumbersAndTitlesWhole)
{
    TestTable people{
        {"cid", "fname"},
        {{"3100501234567", QStringLiteral("นางสาวสมหญิง ใจดี")}, {"1102003334445", QStringLiteral("นายนพดล สุขใจ")}}};
    ColumnDef seq = makeColumn(QStringLiteral("ลำดับ"), "", 30);
    seq.rowNumber = true;
    const ColumnDefs defs{seq, makeColumn(QStringLiteral("เป้าหมายคัดกรอง Special 9 เดือน"), "cid", 60),
                          makeColumn(QStringLiteral("ชื่อ"), "fname", 40)};
    for (const auto& [family, pixels] : {std::pair{"Tahoma", 11}, std::pair{"MS Sans Serif", 16}}) {
        SCOPED_TRACE(family);
        QWidget window;
        QFont f(QString::fromLatin1(family));
        f.setPixelSize(pixels);
        window.setFont(f);
        auto* g = new DataGrid(&window);
        g->setColumns(defs);
        g->setSource(&people);
        window.resize(600, 300);
        window.show();
        QApplication::processEvents();
        QHeaderView* h = g->view()->header();
        const QFontMetrics fm(g->view()->font());
        EXPECT_GT(h->sectionSize(0), fm.horizontalAdvance("999999"));
        EXPECT_GT(h->sectionSize(1), fm.horizontalAdvance("3100501234567"));
        EXPECT_GT(h->sectionSize(2), fm.horizontalAdvance(QStringLiteral("นางสาวสมหญิง")));
        // a row number is its record's place, never typed over, even where the column may be edited
        EXPECT_FALSE(g->view()->model()->index(0, 0).flags() & Qt::ItemIsEditable);
        EXPECT_FALSE(g->view()->model()->setData(g->view()->model()->index(0, 0), "7"));

        // the long caption wraps: the header grows a line rather than losing words, and the
        // column is as wide as its longest word
        EXPECT_GE(h->height(), 2 * fm.lineSpacing());
        EXPECT_GT(h->sectionSize(1), QFontMetrics(h->font()).horizontalAdvance(QStringLiteral("เป้าหมายคัดกรอง")));

        // hovering a cut cell or caption shows its whole text; a whole one shows nothing
        auto hover = [](QWidget* on, QPoint at) {
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, at, on->mapToGlobal(at));
            QApplication::sendEvent(on, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QTreeView* v = g->view();
        h->resizeSection(2, fm.horizontalAdvance(QStringLiteral("นางสาวสมหญิง ใจดี")) + 30);
        EXPECT_EQ(hover(v->viewport(), v->visualRect(v->model()->index(0, 2)).center()), QString());
        h->resizeSection(2, fm.horizontalAdvance(QStringLiteral("นางสาวสมหญิง")) + 12);
        EXPECT_EQ(hover(v->viewport(), v->visualRect(v->model()->index(0, 2)).center()),
                  QStringLiteral("นางสาวสมหญิง ใจดี"));
        h->resizeSection(1, 40);
        EXPECT_EQ(hover(h->viewport(), QPoint(h->sectionViewportPosition(1) + 10, h->height() / 2)),
                  QStringLiteral("เป้าหมายคัดกรอง Special 9 เดือน"));
        QToolTip::hideText();

        g->groupByColumn(1);
        QApplication::processEvents();
        EXPECT_GT(h->sectionSize(0), fm.horizontalAdvance("999999") + g->view()->indentation());
    }
}

// A column is as wide as the widest text of its first rows needs, however many rows share
// its letters: the same width as a grid holding that one text. Texts of every kind: Thai
// names (marks, leading vowels), numbers of every length, kerned Latin, letters outside
// Latin and Thai. With room to spare the whole text counts, else its first word.
TEST(GridWidths, TheWidestTextOfTheFirstRowsFits)
{
    const QStringList letters = {"ก", "ข", "ฒ", "ญ", "ฐ", "ป", "ฝ", "ม", "ล", "ส", "อ", "า", "ำ",
                                 "ิ",  "ี",  "ุ",  "่",  "้",  "๊",  "เ", "แ", "ไ", "โ", "ะ", "ั",  "็"};
    std::mt19937 rng(5);
    const auto word = [&](int n) {
        QString w;
        for (int i = 0; i < n; ++i)
            w += letters[int(rng() % letters.size())];
        return w;
    };
    QList<QVariantList> rows;
    for (int r = 0; r < 480; ++r)
        rows.append({word(3 + int(rng() % 8)) + " " + word(3 + int(rng() % 8)),
                     QString::number(rng() % 100000000000000ULL), QStringLiteral("HHHHHHH")});
    rows.append({QStringLiteral("AVAVAVAVAV AV"), "7", QStringLiteral("AVAVAVAVAVA")});
    rows.append({QStringLiteral("————————— —"), "1111111111111111", QStringLiteral("————————")});
    rows.append({QStringLiteral("ไม่ ใช่"), "", QStringLiteral("W")});
    const ColumnDefs defs{makeColumn("a", "a", 20), makeColumn("b", "b", 20), makeColumn("c", "c", 20)};
    const auto fitted = [&](const QList<QVariantList>& data, int width) {
        TestTable t({"a", "b", "c"}, data);
        DataGrid g;
        g.setColumns(defs);
        g.setSource(&t);
        g.resize(width, 300);
        g.show();
        QApplication::processEvents();
        std::vector<int> out;
        for (int c = 0; c < 3; ++c)
            out.push_back(g.view()->header()->sectionSize(c));
        return std::pair(out, QFontMetricsF(g.view()->font()));
    };
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "whole texts" : "first words");
        const int width = room ? 4000 : 60;
        const auto [all, fm] = fitted(rows, width);
        for (int c = 0; c < 3; ++c) {
            // the widest by measuring every row
            QString widest;
            qreal most = -1;
            for (const QVariantList& row : rows) {
                QString t = row[c].toString();
                if (!room)
                    t = t.section(QLatin1Char(' '), 0, 0);
                if (fm.horizontalAdvance(t) > most) {
                    most = fm.horizontalAdvance(t);
                    widest = row[c].toString();
                }
            }
            QVariantList alone{"", "", ""};
            alone[c] = widest;
            EXPECT_EQ(all[size_t(c)], fitted({alone}, width).first[size_t(c)]) << c << " " << widest.toStdString();
        }
    }
}

// A grid with room to spare widens the columns whose texts it cuts; without room it cuts.
TEST(GridWidths, RoomToSpareGoesToCutTexts)
{
    const QString longName = QStringLiteral("นางสาวลำดวน ศรีสวัสดิ์วงศ์ไพบูลย์");
    TestTable person{
        {"cid", "fname", "sex", "age"},
        {{"3100", longName, qlonglong(2), qlonglong(44)}, {"3101", QStringLiteral("กา"), qlonglong(1), qlonglong(3)}}};
    TestTable sexes{{"cancer_sex_id", "cancer_sex_name"}, {{qlonglong(1), QStringLiteral("ชาย")}}};
    const auto shownWidth = [&](int width) {
        DataGrid grid;
        grid.setColumns(columns());
        grid.setSource(&person);
        grid.setLookupSource("c_sex", &sexes);
        grid.resize(width, 400);
        grid.show();
        QApplication::processEvents();
        const int need = grid.view()->fontMetrics().horizontalAdvance(longName);
        return std::pair(grid.view()->header()->sectionSize(Fname), need);
    };
    const auto [wide, need] = shownWidth(1400);
    EXPECT_GE(wide, need);
    const auto [narrow, same] = shownWidth(300);
    EXPECT_LT(narrow, same);   // no room: cut, and whole when hovered
}

// The view's width shared as a clinic's windows need it: with no room for every text, a name, an
// identity number and a looked-up name (read after the rows) show whole, the column of short
// texts gives up its declared slack and the long address is the one cut; with room, all whole.
// Either way the columns fit the view.
TEST(GridWidths, NamesAndCodesShowWholeBeforeLongTexts)
{
    const QString name = QStringLiteral("นางสาวลำดวน ศรีสวัสดิ์วงศ์ไพบูลย์");
    const QString kind = QStringLiteral("เจ้าพนักงานสาธารณสุขชุมชน");
    const QString address = QStringLiteral("123/45 หมู่ 7 บ้านหนองบัวทองคำ ตำบลหนองบัว อำเภอเมือง จังหวัดขอนแก่น");
    enum { Status, Cid, Name, Kind, Address };
    TestTable people{{"status", "cid", "name", "kind", "address"},
                     {{QStringLiteral("ใหม่"), "3100501234567", name, qlonglong(3), address},
                      {QStringLiteral("ค้าง"), "1102003334445", QStringLiteral("นายกา ดี"), qlonglong(3), "1"}}};
    TestTable kinds{{"code", "name"}, {{qlonglong(3), kind}}};
    ColumnDef kindColumn = makeColumn(QStringLiteral("ประเภท"), "kind", 90);
    kindColumn.lookup = LookupDef{"kinds", "code", "name"};
    const ColumnDefs defs{makeColumn(QStringLiteral("สถานะ"), "status", 300),
                          makeColumn(QStringLiteral("เลข"), "cid", 60), makeColumn(QStringLiteral("ชื่อ"), "name", 80),
                          kindColumn, makeColumn(QStringLiteral("ที่อยู่"), "address", 300)};

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    const QFontMetrics fm(font);
    const int shortTexts = fm.horizontalAdvance(name) + fm.horizontalAdvance("3100501234567")
        + fm.horizontalAdvance(kind) + 5 * 90;   // with the captions, buttons and padding
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room ? "room for all" : "no room for the address");
        const int width = room ? shortTexts + fm.horizontalAdvance(address) + 300 : shortTexts + 120;
        DataGrid grid;
        grid.setFont(font);
        grid.setColumns(defs);
        grid.setSource(&people);
        grid.resize(width, 300);
        grid.show();
        QApplication::processEvents();
        grid.setLookupSource("kinds", &kinds);   // its list read after the rows
        QApplication::processEvents();

        const QHeaderView* h = grid.view()->header();
        const QFontMetrics shown(grid.view()->font());
        const auto whole = [&](int column, const QString& text) {
            return h->sectionSize(column) - 8 >= shown.horizontalAdvance(text);
        };
        EXPECT_TRUE(whole(Name, name)) << h->sectionSize(Name);
        EXPECT_TRUE(whole(Cid, "3100501234567")) << h->sectionSize(Cid);
        EXPECT_TRUE(whole(Kind, kind)) << h->sectionSize(Kind);
        EXPECT_EQ(whole(Address, address), room) << h->sectionSize(Address);
        if (!room) {
            EXPECT_LT(h->sectionSize(Status), 300);
        }
        int used = 0;
        for (int c = 0; c < h->count(); ++c)
            used += h->sectionSize(c);
        EXPECT_LE(used, grid.view()->viewport()->width());
    }
}
