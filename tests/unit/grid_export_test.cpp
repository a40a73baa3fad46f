// The grid's exports from its menu: where the save dialog starts and what the status line says
// after, and the files written as the grid shows its rows.
#include "grid_widget_fixture.h"
#include "platform/grid/held_service.h"
#include "platform/gridtools/exported.h"
#include "platform/gridtools/grid_menu.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/folders.h"
#include "platform/widgets/status_line.h"
#include "support/modal_watcher.h"
#include <QContextMenuEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

using namespace gridtest;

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
