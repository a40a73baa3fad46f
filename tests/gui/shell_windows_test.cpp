// The main window's foot and its หน้าต่าง tab: the status line (check files left out, notices of
// the windows inside), the list of open windows, tile and cascade.
#include "catalog/check_files.h"
#include "platform/widgets/status_line.h"
#include "shell_fixture.h"
#include "support/files.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

using ShellStatusTest = ShellFixture;

// One broken file among good ones: the status line says one file was left out; a click on it
// lists the file with its line and the reason in Thai. A window's notice takes the same line.
TEST_F(ShellStatusTest, CheckFilesLeftOutAreNamedAtStartAndListedOnAClick)
{
    const QString folder = home.filePath(QStringLiteral("checks"));
    ASSERT_TRUE(QDir().mkpath(folder));
    testsupport::writeFile(folder + QStringLiteral("/good.sql"), "-- title: ดี\n-- key: cid\nSELECT cid FROM person\n");
    testsupport::writeFile(folder + QStringLiteral("/broken.sql"), "-- title: เสีย\n-- colour: red\nSELECT 1\n");
    useChecks(catalog::withCheckFiles(catalog::builtIn(), {folder}));
    testsupport::ModalWatcher watcher;
    QString listed;
    watcher.setDialogAction("QDialog", [&](QDialog* d) {
        listed = testsupport::child<QPlainTextEdit>(d, "unusableFilesText")->toPlainText();
        d->reject();
    });
    Tindex_f* w = startMain();

    widgets::StatusLine* line = w->statusLine();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("ไม่ได้ใช้แฟ้มตรวจ 1 แฟ้ม"))) << line->text().toStdString();
    testsupport::clickAsUser(line);
    ASSERT_TRUE(watcher.waitForDialogs(1));
    EXPECT_EQ(listed,
              QDir::toNativeSeparators(folder + QStringLiteral("/broken.sql"))
                  + QStringLiteral(":2: บรรทัดหัวแฟ้มต้องเขียนเป็น \"-- key: value\" โดย key เป็น title, "
                                   "caption, tab, group, explain, key, kind, query, columns, column หรือ lookup"));
    EXPECT_TRUE(watcher.boxes().isEmpty());

    // what a window inside says goes to the same line
    ASSERT_FALSE(openProbes().isEmpty());
    EXPECT_TRUE(widgets::showStatus(openProbes().first(), QStringLiteral("บันทึกแล้ว")));
    EXPECT_EQ(line->text(), QStringLiteral("บันทึกแล้ว"));
}

TEST_F(ShellStatusTest, NoNoticeWhenEveryFileIsUsed)
{
    Tindex_f* w = startMain();
    EXPECT_EQ(w->statusLine()->text(), QString());
}

class ShellWindowListTest : public ShellFixture {
protected:
    // Picks the entry `caption` of the menu that the next click pops up, as the user does.
    void pickFromMenu(const QString& caption)
    {
        auto* poll = new QTimer(main.get());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll->deleteLater();
            for (QAction* a : menu->actions())
                menuTexts << a->text();
            for (QAction* a : menu->actions())
                if (a->text() == caption) {
                    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            menu->close();
        });
        poll->start();
    }
    QStringList menuTexts;
};

// A minimised window behind maximised ones: the window list names every open window and brings
// the chosen one back, restored and in front; tile then shows them side by side.
TEST_F(ShellWindowListTest, TheListBringsAMinimisedWindowBackAndTileShowsThemAll)
{
    standIn(QStringLiteral("TFree_f"));
    standIn(QStringLiteral("TKeep_f"), /*freeOnClose=*/false);
    Tindex_f* w = startMain();
    w->openWindow(QStringLiteral("TKeep_f"));
    w->openWindow(QStringLiteral("TFree_f"));
    QMdiSubWindow* keep = nullptr;
    for (QMdiSubWindow* sub : w->mdiArea()->subWindowList())
        if (sub->windowTitle() == QLatin1String("TKeep_f"))
            keep = sub;
    ASSERT_NE(keep, nullptr);
    keep->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_NE(w->mdiArea()->activeSubWindow(), keep);

    pickFromMenu(QStringLiteral("TKeep_f (ย่ออยู่)"));
    testsupport::pressRibbonButton(w, "windowListButton");
    EXPECT_EQ(
        menuTexts,
        (QStringList{QStringLiteral("Topdaudit_f"), QStringLiteral("TKeep_f (ย่ออยู่)"), QStringLiteral("TFree_f")}));
    EXPECT_FALSE(keep->isMinimized());
    EXPECT_EQ(w->mdiArea()->activeSubWindow(), keep);

    testsupport::pressRibbonButton(w, "tileButton");
    const QList<QMdiSubWindow*> subs = w->mdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 3);
    const QRect area = w->mdiArea()->viewport()->rect();
    for (QMdiSubWindow* a : subs) {
        EXPECT_FALSE(a->isMaximized() || a->isMinimized()) << a->windowTitle().toStdString();
        EXPECT_TRUE(area.contains(a->geometry())) << a->windowTitle().toStdString();
        for (QMdiSubWindow* b : subs)
            EXPECT_TRUE(a == b || !a->geometry().intersects(b->geometry()));
    }

    // cascade: each a step down and to the right of another, none maximised
    testsupport::pressRibbonButton(w, "cascadeButton");
    QList<QPoint> corners;
    for (QMdiSubWindow* a : subs) {
        EXPECT_FALSE(a->isMaximized() || a->isMinimized()) << a->windowTitle().toStdString();
        corners << a->geometry().topLeft();
    }
    std::sort(corners.begin(), corners.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    for (int i = 1; i < corners.size(); ++i)
        EXPECT_TRUE(corners[i].x() > corners[i - 1].x() && corners[i].y() > corners[i - 1].y())
            << corners[i - 1].x() << "," << corners[i - 1].y() << " " << corners[i].x() << "," << corners[i].y();
}

}   // namespace
