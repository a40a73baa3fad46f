// A province's pack of check files on the ribbon: the main window keeps to the screen, and every
// button can be reached with the pointer (the tab scrolled with its arrows) and opens its window.
#include "catalog/check_files.h"
#include "platform/widgets/form.h"
#include "platform/widgets/ribbon.h"
#include "platform/widgets/status_line.h"
#include "support/files.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

constexpr int FileCount = 40;

struct PackFile {
    QString name;
    QString title;
};

class ManyCheckFiles : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(folder.isValid());
        quietAudit();
        // on the tab of the check files, one group of them under a caption of their own, and a
        // tab of the province's; titles short and long, explanations long
        for (int i = 1; i <= FileCount; ++i) {
            PackFile f{QStringLiteral("pack%1").arg(i, 2, 10, QLatin1Char('0')),
                       QStringLiteral("ตรวจข้อมูลข้อที่ %1").arg(i)};
            if (i % 3 == 0)
                f.title += QStringLiteral(" ที่บันทึกไม่ครบตามมาตรฐานโครงสร้างแฟ้มข้อมูล");
            QByteArray text = "-- title: " + f.title.toUtf8() + "\n";
            if (i > 30)
                text += "-- tab: งานของจังหวัด\n";
            else if (i > 10 && i <= 20)
                text += "-- group: ทะเบียนบุคคล\n";
            text += "-- explain: " + QByteArray("บุคคลในทะเบียนที่ข้อมูลไม่ครบหรือไม่ตรงกับบัตรประชาชน ").repeated(6) + "\n";
            text += "-- key: cid\nSELECT cid, fname FROM person ORDER BY cid\n";
            testsupport::writeFile(folder.filePath(f.name + QStringLiteral(".sql")), text);
            files << f;
        }
    }

    QTemporaryDir folder;
    QList<PackFile> files;
};

// Every descendant of the main window that asks for more room than the screen has (one whose
// width its layout ignores asks for none).
QStringList tooWide(const QWidget* top, const QSize& screen)
{
    QStringList out;
    for (const QWidget* c : top->findChildren<QWidget*>())
        if (c->isVisible() && !c->isWindow() && c->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored
            && (c->minimumSizeHint().width() > screen.width() || c->minimumWidth() > screen.width()))
            out << QStringLiteral("%1 %2 (%3)")
                       .arg(QString::fromLatin1(c->metaObject()->className()), c->objectName())
                       .arg(std::max(c->minimumSizeHint().width(), c->minimumWidth()));
    return out;
}

TEST_F(ManyCheckFiles, TheMainWindowFitsTheScreenAndEveryButtonOpensItsWindow)
{
    const catalog::Catalog checks = catalog::withCheckFiles(catalog::builtIn(), {folder.path()});
    ASSERT_TRUE(checks.problems.isEmpty()) << checks.problems.first().text().toStdString();
    testsupport::ModalWatcher watcher;
    startMain(testsupport::kPinnedNow, checks);

    const QSize screen(1366, 768);
    const auto fitsTheScreen = [&] {
        w->setWindowState(Qt::WindowNoState);
        w->resize(screen);
        QCoreApplication::processEvents();
        EXPECT_LE(w->minimumSizeHint().width(), screen.width());
        EXPECT_LE(w->minimumSizeHint().height(), screen.height());
        EXPECT_EQ(w->size(), screen);
        EXPECT_EQ(tooWide(w, screen), QStringList());
    };
    fitsTheScreen();

    // the files of one tab share groups, their small buttons three to a column
    testsupport::pressRibbonButton(w, "checkButton_pack01");
    auto* first = testsupport::child<QToolButton>(w, "checkButton_pack01");
    auto* second = testsupport::child<QToolButton>(w, "checkButton_pack02");
    EXPECT_EQ(first->parentWidget(), second->parentWidget());
    EXPECT_EQ(first->x(), second->x());
    EXPECT_LT(first->y(), second->y());
    auto* grouped = testsupport::child<QToolButton>(w, "checkButton_pack11");
    EXPECT_NE(grouped->parentWidget(), first->parentWidget());
    EXPECT_EQ(grouped->parentWidget()->findChild<QLabel*>()->text(), QStringLiteral("ทะเบียนบุคคล"));

    // each button in turn, as the user reaches it
    for (const PackFile& f : std::as_const(files)) {
        SCOPED_TRACE(f.name.toStdString());
        testsupport::pressRibbonButton(w, QStringLiteral("checkButton_") + f.name);
        QMdiSubWindow* front = w->mdiArea()->activeSubWindow();
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(front->widget()->windowTitle(), f.title);
    }
    EXPECT_EQ(windowCount("Tcheck_f"), FileCount);
    EXPECT_TRUE(watcher.boxes().isEmpty()) << watcher.boxes().value(0).text.toStdString();

    // with every window open and maximised inside it, and a long notice at its foot, still
    // within the screen
    widgets::showStatus(w, QStringLiteral("บันทึกแล้วที่ ") + QStringLiteral("/แฟ้มส่งออก").repeated(60));
    fitsTheScreen();
}

}   // namespace
