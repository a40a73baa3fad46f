// The grid widget driven as a user drives it: header clicks, editors, copy, the filter list,
// the panels; and the model contracts of every layer under it.
#include "grid_test_model.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_models.h"
#include "platform/grid/held_service.h"
#include "platform/gridtools/exported.h"
#include "platform/gridtools/grid_menu.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/folders.h"
#include "platform/widgets/status_line.h"
#include "support/modal_watcher.h"
#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

using namespace grid;
using namespace table;

namespace {

enum Col { Seq, Cid, Fname, Sex, Age };

ColumnDefs columns()
{
    ColumnDef seq = makeColumn(QStringLiteral("ลำดับ"), "");
    seq.rowNumber = true;
    seq.readOnly = true;
    ColumnDef cid = makeColumn(QStringLiteral("เลขบัตร"), "cid", 105, -1, true);
    ColumnDef fname = makeColumn(QStringLiteral("ชื่อ"), "fname", 136, 40);
    ColumnDef sex = makeColumn(QStringLiteral("เพศ"), "sex", 90);
    sex.lookup = LookupDef{"c_sex", "cancer_sex_id", "cancer_sex_name"};
    sex.movable = false;
    ColumnDef age = makeColumn(QString(), "age");
    return {seq, cid, fname, sex, age};
}

QList<QVariantList> rows()
{
    return {
        {"3100", QStringLiteral("สมชาย"), qlonglong(1), qlonglong(44)},
        {"3101", QStringLiteral("มาลี"), qlonglong(2), qlonglong(10)},
        {"3102", QStringLiteral("กา"), qlonglong(1), QVariant()},
    };
}

struct GridWidgetTest : ::testing::Test {
    TestTable person{{"cid", "fname", "sex", "age"}, rows()};
    TestTable sexes{{"cancer_sex_id", "cancer_sex_name"},
                    {{qlonglong(1), QStringLiteral("ชาย")}, {qlonglong(2), QStringLiteral("หญิง")}}};
    std::unique_ptr<DataGrid> grid = std::make_unique<DataGrid>();
    QTreeView* view = nullptr;
    QHeaderView* header = nullptr;

    void SetUp() override
    {
        grid->setColumns(columns());
        grid->setSource(&person);
        grid->setLookupSource("c_sex", &sexes);
        grid->resize(700, 400);
        grid->show();
        view = grid->view();
        header = view->header();
        QApplication::processEvents();
    }
    void clickHeader(int column, Qt::KeyboardModifiers mods = {})
    {
        const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, mods, at);
    }
    QWidget* openEditor(int row, int column)
    {
        const QModelIndex idx = view->model()->index(row, column);
        view->setCurrentIndex(idx);
        view->edit(idx);
        for (QWidget* w : view->viewport()->findChildren<QWidget*>())
            if (w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)))
                return w;
        return nullptr;
    }
};

}   // namespace

TEST_F(GridWidgetTest, HeaderClicksSort)
{
    using SortList = QList<QPair<int, Qt::SortOrder>>;
    clickHeader(Fname);
    EXPECT_EQ(grid->sortColumns(), (SortList{{Fname, Qt::AscendingOrder}}));
    clickHeader(Fname);
    EXPECT_EQ(grid->sortColumns(), (SortList{{Fname, Qt::DescendingOrder}}));
    clickHeader(Age, Qt::ShiftModifier);
    EXPECT_EQ(grid->sortColumns(), (SortList{{Fname, Qt::DescendingOrder}, {Age, Qt::AscendingOrder}}));
    clickHeader(Fname, Qt::ControlModifier);
    EXPECT_EQ(grid->sortColumns(), (SortList{{Age, Qt::AscendingOrder}}));
    clickHeader(Cid);
    EXPECT_EQ(grid->sortColumns(), (SortList{{Cid, Qt::AscendingOrder}}));
}

TEST_F(GridWidgetTest, HeadersWidthsAndMoves)
{
    EXPECT_EQ(view->model()->headerData(Age, Qt::Horizontal).toString(), "age");
    // declared widths keep their proportions, widened for the font we render with
    EXPECT_GE(header->sectionSize(Cid), 105);
    EXPECT_NEAR(double(header->sectionSize(Fname)) / header->sectionSize(Cid), 136.0 / 105, 0.02);
    header->resizeSection(Fname, 10);
    EXPECT_EQ(header->sectionSize(Fname), 40);   // not below its minimum width

    grid->moveColumn(Sex, 0);   // may not be dragged elsewhere
    grid->moveColumn(Age, 1);
    EXPECT_EQ(grid->snapshot().captions,
              (QStringList{QStringLiteral("ลำดับ"), "age", QStringLiteral("เลขบัตร"), QStringLiteral("ชื่อ"),
                           QStringLiteral("เพศ")}));
    EXPECT_EQ(grid->snapshot().rows[0].values[1], QVariant(qlonglong(44)));
}

// A caption that fits beside the filter button but not beside the sort mark as well: hovered
// (the mouse moved over the window as the platform moves it), the header shows the whole
// caption while the mark cuts it, and nothing while it fits.
TEST_F(GridWidgetTest, HoveringACaptionTheSortMarkCutsShowsItWhole)
{
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    QWindow* window = grid->windowHandle();
    const auto inWindow = [&](int x) { return header->viewport()->mapTo(grid.get(), QPoint(x, header->height() / 2)); };
    const auto clickCid = [&](Qt::KeyboardModifiers mods) {
        QTest::mouseClick(window, Qt::LeftButton, mods, inWindow(header->sectionViewportPosition(Cid) + 8));
    };
    struct Asked : QObject {
        int times = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            times += e->type() == QEvent::ToolTip;
            return false;
        }
    } asked;
    header->viewport()->installEventFilter(&asked);
    int x = 6;   // a new place each time, so that each hover is a move
    const auto hoverCid = [&] {
        QToolTip::hideText();
        const int before = asked.times;
        QTest::mouseMove(window, inWindow(header->sectionViewportPosition(Cid) + ++x));
        if (!QTest::qWaitFor([&] { return asked.times > before; }, 60000))
            return std::string("<the header was never asked>");
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };

    // sorted from a narrow column (the click clear of its filter button), it widens until the
    // caption fits beside the mark
    header->resizeSection(Cid, 32);
    clickCid({});
    ASSERT_EQ(grid->sortColumns().value(0).first, Cid);
    const int fitting = header->sectionSize(Cid);
    EXPECT_EQ(hoverCid(), "");

    header->resizeSection(Cid, fitting - 1);
    EXPECT_EQ(hoverCid(), "เลขบัตร");

    clickCid(Qt::ControlModifier);   // no sort mark: the same width holds the caption again
    ASSERT_TRUE(grid->sortColumns().isEmpty());
    EXPECT_EQ(hoverCid(), "");
    QToolTip::hideText();
}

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

// The right-click menu and its save dialog speak Thai; the dialog starts in the export folder that
// config.ini keeps, offering the caption without its stray blanks and the date; the status line
// then names the file and opens its folder, and the folder chosen is the next one offered.
TEST_F(GridWidgetTest, ExportFromTheMenuStartsInTheExportFolderAndSaysWhereItWrote)
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("MIDRAS_HOME");
    qputenv("MIDRAS_HOME", home.path().toUtf8());
    const QString kept = home.filePath(QStringLiteral("sheets"));
    const QString chosen = home.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(kept) && QDir().mkpath(chosen));
    settings::writeSetting(settings::configFilePath(), QStringLiteral("export_folder"), kept);

    QWidget window;
    window.setWindowTitle(QStringLiteral(" การให้บริการทันตกรรม นักเรียน  ป.1 "));
    gridtools::provideGridMenu(window);   // as the program's start gives its main window
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(grid.get());
    auto* line = new widgets::StatusLine(&window);
    layout->addWidget(line);
    widgets::provideStatusLine(window, line);
    QStringList opened;
    grid::provide(window, gridtools::FileOpener{[&](const QString& path, const std::function<void()>& noProgram) {
                      opened << path;
                      noProgram();   // as on a desktop with no file manager
                  }});
    window.resize(700, 400);
    window.show();
    QApplication::processEvents();
    const auto restore = qScopeGuard([&] {
        grid->setParent(nullptr);   // the fixture owns it
        if (savedHome.isNull())
            qunsetenv("MIDRAS_HOME");
        else
            qputenv("MIDRAS_HOME", savedHome);
    });

    // the menu's texts, then its n-th command, then the save dialog answered with `answer`
    struct Seen {
        QStringList items;
        QString folder, suggested, accept;
    };
    auto exportThrough = [&](int command, const QString& answer) {
        Seen seen;
        testsupport::ModalWatcher watcher;
        watcher.setDialogAction("QFileDialog", [&](QDialog* d) {
            auto* dialog = static_cast<QFileDialog*>(d);
            seen.folder = dialog->directory().absolutePath();
            seen.suggested = dialog->selectedFiles().value(0);
            seen.accept = dialog->labelText(QFileDialog::Accept);
            // typed into the name box, as the user does
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(answer);
            d->accept();   // QFileDialog's own, through the dialog's public one
        });
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    seen.items << a->text();
            menu->setActiveAction(menu->actions()[command]);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        EXPECT_TRUE(watcher.waitForDialogs(1));
        return seen;
    };

    const QString csv = QDir(chosen).filePath(QStringLiteral("ประชากร.csv"));
    const Seen first = exportThrough(3, csv);
    EXPECT_EQ(first.items,
              (QStringList{QStringLiteral("คัดลอก"), QStringLiteral("ส่งออกเป็น Excel (.xls)..."),
                           QStringLiteral("ส่งออกเป็น CSV (.csv)..."), QStringLiteral("ส่งออกเป็น PDF (.pdf)..."),
                           QStringLiteral("พิมพ์...")}));
    EXPECT_EQ(first.folder, kept);
    EXPECT_EQ(first.suggested,
              QDir(kept).filePath(QStringLiteral("การให้บริการทันตกรรม นักเรียน ป.1 ")
                                  + QDate::currentDate().toString(Qt::ISODate) + ".csv"));
    EXPECT_EQ(first.accept, QStringLiteral("บันทึก"));
    EXPECT_TRUE(QFile::exists(csv)) << line->text().toStdString();

    // the status line names the file; a click opens its folder, and a desktop with no program
    // for a folder says so
    EXPECT_EQ(line->text(), gridtools::exportedText(csv));
    EXPECT_TRUE(line->text().contains(QDir::toNativeSeparators(csv)));
    ASSERT_TRUE(line->clickable());
    {   // a watcher of its own, gone before the next dialog
        testsupport::ModalWatcher boxes;
        QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
        EXPECT_EQ(opened, QStringList{QFileInfo(csv).absolutePath()});
        ASSERT_TRUE(boxes.waitForBoxes(1));
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QDir::toNativeSeparators(chosen)))
            << boxes.boxes()[0].text.toStdString();
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("ไม่พบโปรแกรม")));
    }

    // the folder chosen is kept: the next dialog starts there
    EXPECT_EQ(settings::readSetting(settings::configFilePath(), QStringLiteral("export_folder")),
              QDir::toNativeSeparators(chosen));
    const Seen second = exportThrough(2, QDir(chosen).filePath(QStringLiteral("g.xls")));
    EXPECT_EQ(second.folder, chosen);
    EXPECT_EQ(line->text(), gridtools::exportedText(QDir(chosen).filePath(QStringLiteral("g.xls"))));
}

TEST_F(GridWidgetTest, EditorsFollowTheColumnKind)
{
    EXPECT_EQ(openEditor(0, Seq), nullptr);
    EXPECT_EQ(openEditor(0, Cid), nullptr);

    QWidget* text = openEditor(0, Fname);
    ASSERT_NE(qobject_cast<QLineEdit*>(text), nullptr);
    view->itemDelegate()->setModelData(text, view->model(), view->model()->index(0, Fname));

    auto* combo = qobject_cast<QComboBox*>(openEditor(1, Sex));
    ASSERT_NE(combo, nullptr);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{QString(), QStringLiteral("ชาย"), QStringLiteral("หญิง")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("หญิง"));
    combo->setCurrentIndex(1);
    view->itemDelegate()->setModelData(combo, view->model(), view->model()->index(1, Sex));
    EXPECT_EQ(view->model()->index(1, Sex).data().toString(), QStringLiteral("ชาย"));
    EXPECT_EQ(view->model()->index(1, Sex).data(CodeRole), QVariant(qlonglong(1)));
    EXPECT_EQ(grid->snapshot().rows[1].values[Sex], QVariant(QStringLiteral("ชาย")));
}

TEST_F(GridWidgetTest, CopyTakesSelectedRowsWithCaptions)
{
    EXPECT_EQ(grid->copyText(), QString());
    auto* sel = view->selectionModel();
    sel->select(view->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(view->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString expected = QStringLiteral("ลำดับ\tเลขบัตร\tชื่อ\tเพศ\tage\n"
                                            "1\t3100\tสมชาย\tชาย\t44\n"
                                            "3\t3102\tกา\tชาย\t\n");
    EXPECT_EQ(grid->copyText(), expected);
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
}

// A group row clicked and copied gives the data rows beneath it (with the column the grid is
// grouped by), collapsed or not, at every level; with no row chosen the clipboard keeps what it
// held and the grid says why.
TEST_F(GridWidgetTest, CopyOfGroupedRows)
{
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    const auto clickRow = [&](const QModelIndex& at) {
        const QPoint inView = view->visualRect(at).center();
        QTest::mouseClick(grid->windowHandle(), Qt::LeftButton, {}, view->viewport()->mapTo(grid.get(), inView));
    };
    const auto copied = [&] {
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(grid->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    };
    const QString captions = QStringLiteral("ลำดับ\tเลขบัตร\tชื่อ\tเพศ\tage\n");
    const QString men = QStringLiteral("1\t3100\tสมชาย\tชาย\t44\n3\t3102\tกา\tชาย\t\n");

    QToolTip::hideText();
    EXPECT_EQ(copied(), QStringLiteral("before"));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("ไม่ได้คัดลอก"))) << QToolTip::text().toStdString();
    QToolTip::hideText();

    grid->groupByColumn(Sex);
    QApplication::processEvents();
    const QModelIndex group = view->model()->index(0, 0);   // ชาย (2)
    ASSERT_FALSE(view->isExpanded(group));
    clickRow(group);
    EXPECT_EQ(copied(), captions + men);

    // a row of its own chosen with the group is not copied twice
    view->expand(group);
    view->selectionModel()->select(view->model()->index(0, 0, group),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(copied(), captions + men);

    // one row alone, and the outer group of two levels
    clickRow(view->model()->index(1, 0, group));
    EXPECT_EQ(copied(), captions + QStringLiteral("3\t3102\tกา\tชาย\t\n"));
    grid->groupByColumn(Age);
    QApplication::processEvents();
    clickRow(view->model()->index(0, 0));
    EXPECT_EQ(copied(),
              QStringLiteral("ลำดับ\tเลขบัตร\tชื่อ\tเพศ\tage\n") + QStringLiteral("3\t3102\tกา\tชาย\t\n")
                  + QStringLiteral("1\t3100\tสมชาย\tชาย\t44\n"));
}

TEST_F(GridWidgetTest, ExportWritesTheGridAsShown)
{
    QTemporaryDir dir;
    grid->sortByColumn(Age, Qt::DescendingOrder);
    const QString csv = dir.filePath(QStringLiteral("g.csv"));
    gridtools::exportTo(*grid, csv);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              QStringLiteral("ลำดับ,เลขบัตร,ชื่อ,เพศ,age\r\n1,3100,สมชาย,ชาย,44\r\n"
                             "2,3101,มาลี,หญิง,10\r\n3,3102,กา,ชาย,\r\n"));

    // grouped: every data row with every column, the grouped one included, and no group rows
    grid->groupByColumn(Sex);
    const QString grouped = dir.filePath(QStringLiteral("grouped.csv"));
    gridtools::exportTo(*grid, grouped);
    QFile g(grouped);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(g.readAll().mid(3)),
              QStringLiteral("ลำดับ,เลขบัตร,ชื่อ,เพศ,age\r\n1,3100,สมชาย,ชาย,44\r\n"
                             "3,3102,กา,ชาย,\r\n2,3101,มาลี,หญิง,10\r\n"));
    const QString xlsPath = dir.filePath(QStringLiteral("g.xls"));
    gridtools::exportTo(*grid, xlsPath);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys,xlrd; s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                             "print(s.nrows, s.ncols); print(s.cell_value(1,3)); print(int(s.cell_value(1,4)))"),
              xlsPath});
    py.waitForFinished(30000);
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("4 5\nชาย\n44"));

    EXPECT_THROW(gridtools::exportTo(*grid, dir.filePath(QStringLiteral("missing/g.csv"))), std::exception);
}

// The grid's PDF is its printed pages: the rows as shown, group rows among them, in order.
TEST_F(GridWidgetTest, PdfExportHoldsTheRowsAsShown)
{
    QTemporaryDir dir;
    grid->groupByColumn(Sex);
    const QString pdf = dir.filePath(QStringLiteral("g.pdf"));
    gridtools::exportTo(*grid, pdf);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.takeFirst().startsWith(QStringLiteral("พิมพ์เมื่อ ")));
    EXPECT_EQ(
        lines,
        (QStringList{QStringLiteral("ลำดับ เลขบัตร ชื่อ age"), QStringLiteral("เพศ : ชาย (2)"),
                     QStringLiteral("1 3100 สมชาย 44"), QStringLiteral("3 3102 กา"), QStringLiteral("เพศ : หญิง (1)"),
                     QStringLiteral("2 3101 มาลี 10"), QStringLiteral("หน้า 1 / 1")}));
}

TEST_F(GridWidgetTest, EmptyGridShowsTheNoDataText)
{
    auto inkInTopBand = [this] {
        const QImage img = view->viewport()->grab().toImage();
        const QRgb bg = img.pixel(img.width() - 2, img.height() - 2);
        int ink = 0;
        const int band = 4 * view->fontMetrics().height();
        for (int y = 0; y < band && y < img.height(); ++y)
            for (int x = img.width() / 4; x < 3 * img.width() / 4; ++x)
                if (img.pixel(x, y) != bg)
                    ++ink;
        return ink;
    };
    person.close();
    EXPECT_GT(inkInTopBand(), 0);
    person.setRows(rows());
    grid->setCustomFilter(Age, {FilterOp::Greater, "1000"});
    EXPECT_EQ(grid->shownRowCount(), 0);
    EXPECT_GT(inkInTopBand(), 0);
}

TEST_F(GridWidgetTest, FilterPanelShowsTheFilterAndClearsIt)
{
    auto* panel = grid->findChild<QWidget*>("filterPanel");
    auto* label = grid->findChild<QLabel*>("filterText");
    auto* clear = grid->findChild<QToolButton*>("clearFilterButton");
    ASSERT_TRUE(panel && label && clear);
    EXPECT_FALSE(panel->isVisible());
    grid->setBlanksFilter(Age, false);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("[age] ไม่ใช่ค่าว่าง"));
    EXPECT_EQ(grid->shownRowCount(), 2);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(grid->shownRowCount(), 3);
}

TEST_F(GridWidgetTest, FilterList)
{
    auto openList = [this](int column) -> QListWidget* {
        grid->showFilterList(column);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "filterList" && w->isVisible())
                return w->findChild<QListWidget*>();
        return nullptr;
    };
    auto click = [](QListWidget* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    QListWidget* list = openList(Sex);
    ASSERT_NE(list, nullptr);
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("(ทั้งหมด)"), QStringLiteral("(กำหนดเอง...)"), QStringLiteral("(ค่าว่าง)"),
                           QStringLiteral("(ไม่ใช่ค่าว่าง)"), QStringLiteral("ชาย"), QStringLiteral("หญิง")}));
    click(list, 5);   // check หญิง
    EXPECT_EQ(grid->filterText(), QStringLiteral("[เพศ] = 'หญิง'"));
    click(list, 4);   // and ชาย
    EXPECT_EQ(grid->shownRowCount(), 3);
    click(list, 5);
    click(list, 4);   // none checked: no filter
    EXPECT_EQ(grid->filterText(), QString());
    list->window()->close();

    list = openList(Age);
    click(list, 2);   // (Blanks) applies and closes
    EXPECT_EQ(grid->filterText(), QStringLiteral("[age] เป็นค่าว่าง"));
    EXPECT_EQ(grid->shownRowCount(), 1);
    list = openList(Age);
    click(list, 0);   // (All)
    EXPECT_EQ(grid->filterText(), QString());
    EXPECT_EQ(grid->shownRowCount(), 3);
}

TEST_F(GridWidgetTest, GroupExpansionSurvivesFilterSortAndRerun)
{
    grid->groupByColumn(Sex);
    auto* m = view->model();
    ASSERT_EQ(m->rowCount(), 2);
    view->expand(m->index(1, 0));   // หญิง
    grid->sortByColumn(Fname, Qt::DescendingOrder);
    EXPECT_TRUE(view->isExpanded(m->index(1, 0)));
    EXPECT_FALSE(view->isExpanded(m->index(0, 0)));
    grid->setCustomFilter(Fname, {FilterOp::Contains, QStringLiteral("า")});
    EXPECT_TRUE(view->isExpanded(m->index(1, 0)));
    EXPECT_EQ(m->index(1, 0).data(GroupTextRole).toString(), QStringLiteral("เพศ : หญิง (1)"));
    person.setRows(rows());   // the statement runs again
    EXPECT_TRUE(view->isExpanded(m->index(1, 0)));
    EXPECT_FALSE(view->isExpanded(m->index(0, 0)));
    EXPECT_TRUE(view->isColumnHidden(Sex));
    grid->ungroupColumn(Sex);
    EXPECT_FALSE(view->isColumnHidden(Sex));
}

TEST_F(GridWidgetTest, ModelContractsHoldThroughEveryChange)
{
    auto* groups = qobject_cast<QAbstractProxyModel*>(view->model());
    ASSERT_NE(groups, nullptr);
    auto* sorted = qobject_cast<QAbstractProxyModel*>(groups->sourceModel());
    ASSERT_NE(sorted, nullptr);
    using Mode = QAbstractItemModelTester::FailureReportingMode;
    QAbstractItemModelTester t1(sorted->sourceModel(), Mode::Fatal);
    QAbstractItemModelTester t2(sorted, Mode::Fatal);
    QAbstractItemModelTester t3(groups, Mode::Fatal);

    grid->sortByColumn(Fname, Qt::AscendingOrder);
    grid->sortByColumn(Age, Qt::DescendingOrder, true);
    grid->setValueFilter(Sex, {QStringLiteral("ชาย")});
    grid->clearFilters();
    grid->groupByColumn(Sex);
    view->expandAll();
    grid->groupByColumn(Age);
    view->expandAll();
    grid->sortByColumn(Fname, Qt::DescendingOrder);
    grid->sortByColumn(Sex, Qt::DescendingOrder);
    view->model()->setData(view->model()->index(0, Fname, view->model()->index(0, 0, view->model()->index(0, 0))),
                           QStringLiteral("ข"));
    sexes.setRows({{qlonglong(2), QStringLiteral("ชาย")}});
    grid->setBlanksFilter(Cid, false);
    person.close();
    person.setRows(rows());
    grid->ungroupColumn(Sex);
    grid->ungroupColumn(Age);
    grid->setSource(nullptr);
    EXPECT_EQ(grid->shownRowCount(), 0);
}

TEST_F(GridWidgetTest, CustomFilterDialogShowsTheFilterSetInTheGridsFont)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(17);
    grid->setFont(f);
    grid->setValueFilter(Fname, {QStringLiteral("มาลี")});
    QStringList shown;
    int pixels = 0;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        for (QComboBox* c : dlg->findChildren<QComboBox*>())
            shown << c->currentText();
        pixels = dlg->font().pixelSize();
        dlg->reject();
    });
    grid->showCustomFilter(Fname);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("เท่ากับ"), QStringLiteral("มาลี"), "", ""}));
    EXPECT_EQ(pixels, 17);
}

// A column sorted by its header keeps its caption whole beside the sort mark.
TEST_F(GridWidgetTest, ASortedCaptionKeepsItsText)
{
    const int word = header->fontMetrics().horizontalAdvance(QStringLiteral("age"));
    // as narrow as an unsorted caption allows: the word, the margins, the handle and the button
    header->resizeSection(Age, word + 4 + 4 + 4 + 14 + 4);
    const int before = header->sectionSize(Age);
    clickHeader(Age);
    ASSERT_EQ(grid->sortColumns(), (QList<QPair<int, Qt::SortOrder>>{{Age, Qt::AscendingOrder}}));
    EXPECT_GE(header->sectionSize(Age), before);
    // the label: the section less its margin (4), the handle (4), the filter button (14) and its
    // gap (4), and the sort arrow (12) and its gap (2)
    EXPECT_GE(header->sectionSize(Age) - 40, word) << header->sectionSize(Age);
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

// What the user types is what filters: a value the list would complete it to is only offered.
TEST_F(GridWidgetTest, CustomFilterTakesWhatWasTyped)
{
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        const QList<QComboBox*> combos = dlg->findChildren<QComboBox*>();
        ASSERT_EQ(combos.size(), 4);
        combos[0]->setCurrentIndex(combos[0]->findText(QStringLiteral("มีคำว่า")));
        dlg->activateWindow();
        combos[1]->lineEdit()->setFocus();
        // typed as a keyboard does (QTest's key helpers know ASCII only); มาลี is in the list
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ม"));
        QApplication::sendEvent(combos[1]->lineEdit(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ม"));
        QApplication::sendEvent(combos[1]->lineEdit(), &release);
        EXPECT_EQ(combos[1]->currentText(), QStringLiteral("ม"));
        dlg->accept();
    });
    grid->showCustomFilter(Fname);
    EXPECT_EQ(grid->shownRowCount(), 2);   // สมชาย and มาลี
    EXPECT_EQ(grid->filterText(), QStringLiteral("[ชื่อ] มีคำว่า 'ม'")) << grid->filterText().toStdString();
}

TEST_F(GridWidgetTest, CustomFilterDialog)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        const QList<QComboBox*> combos = dlg->findChildren<QComboBox*>();
        ASSERT_EQ(combos.size(), 4);   // operator and value, twice
        // every word the dialog says is Thai; only the column's caption is as the check names it
        QStringList shown{dlg->windowTitle()};
        for (const QLabel* l : dlg->findChildren<QLabel*>())
            shown << l->text().remove(QStringLiteral("age"));
        for (const QAbstractButton* b : dlg->findChildren<QAbstractButton*>())
            shown << b->text();
        for (int i = 0; i < combos[0]->count(); ++i)
            shown << combos[0]->itemText(i);
        static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
        for (const QString& text : std::as_const(shown))
            EXPECT_FALSE(latinWord.match(text).hasMatch()) << text.toStdString();
        combos[0]->setCurrentText(QStringLiteral("น้อยกว่า"));
        combos[1]->setCurrentText("5");
        combos[2]->setCurrentText(QStringLiteral("มากกว่า"));
        combos[3]->setCurrentText("40");
        for (QRadioButton* b : dlg->findChildren<QRadioButton*>())
            if (b->text() == QStringLiteral("หรือ"))
                b->setChecked(true);
        dlg->accept();
    });
    grid->showCustomFilter(Age);
    EXPECT_TRUE(seen);
    EXPECT_EQ(grid->filterText(), QStringLiteral("([age] < '5' หรือ [age] > '40')"));
    EXPECT_EQ(grid->shownRowCount(), 1);   // 44; the NULL age is neither
}
