// A long statement in a window: the working note, its ยกเลิก, and the window after it.
#include "checks/servicedeath_u.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/date_edit.h"
#include "platform/widgets/working_note.h"
#include "support/cancel_hand.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

class StatementCancel : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        quietAudit();
        clinic->exec(QStringLiteral("INSERT INTO patient (hn, cid, pname, fname, lname, deathday) VALUES"
                                    " ('1','3100000000001','นาย','สมชาย','ใจดี','2017-03-10')"));
        clinic->exec(
            QStringLiteral("INSERT INTO vn_stat (vn, hn, cid, vstdate) VALUES ('a','1','3100000000001','2017-03-12')"));
        startMain();
        press("dxBarButton5");
        f = window<Tservicedeath_f>();
        ASSERT_NE(f, nullptr);
        testsupport::child<widgets::DateEdit>(f, "startdate")->setDate(QDate(2017, 1, 1));
        testsupport::child<widgets::DateEdit>(f, "enddate")->setDate(QDate(2017, 6, 30));
        searchButton = testsupport::child<QPushButton>(f, "Button1");
        servicesQuery = testsupport::child<db::Query>(f, "ovst_death");
        servicesGrid = testsupport::child<grid::DataGrid>(f, "cxGrid1");
    }

    Tservicedeath_f* f = nullptr;
    QPushButton* searchButton = nullptr;
    db::Query* servicesQuery = nullptr;
    grid::DataGrid* servicesGrid = nullptr;
};

// Once the server runs the statement that holds `marker`, `then` is done on the program's
// thread, as something outside the window that waits for it would.
class WhenRunning {
public:
    WhenRunning(const testdb::ClinicDb& clinic, const QString& marker, std::function<void()> then)
        : thread_([this, &clinic, marker, then] {
              QElapsedTimer t;
              t.start();
              while (!stop_ && t.elapsed() < 60000) {
                  if (clinic.waitForStatement(marker, {}, 0)) {
                      QMetaObject::invokeMethod(qApp, then, Qt::QueuedConnection);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          })
    { }
    ~WhenRunning()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}   // namespace

// The search waits for a table that another session holds: the note comes over the window
// with the seconds so far, ยกเลิก stops the statement on the server, no error box follows,
// the grid stays empty, and once the table is free the same search runs as usual.
TEST_F(StatementCancel, CancelStopsTheSearchAndTheNextOneWorks)
{
    auto holder = clinic->adminConnection();   // another program that locks the tables
    holder->execute(QStringLiteral("LOCK TABLES vn_stat WRITE, patient WRITE"));

    testsupport::ModalWatcher watcher;
    {
        testsupport::CancelHand hand(1200);
        QTest::mouseClick(searchButton, Qt::LeftButton);   // returns when the statement has stopped
        EXPECT_TRUE(hand.clicked);
        EXPECT_TRUE(hand.noteText.startsWith(QStringLiteral("กำลังประมวลผล... "))) << hand.noteText.toStdString();
        // shown 1.2 s after it came, half a second into the statement: at least one second
        // so far, more on a busy machine
        const QRegularExpressionMatch seconds = QRegularExpression(QStringLiteral("(\\d+) วินาที")).match(hand.noteText);
        ASSERT_TRUE(seconds.hasMatch()) << hand.noteText.toStdString();
        EXPECT_GE(seconds.captured(1).toInt(), 1) << hand.noteText.toStdString();
        EXPECT_EQ(hand.noteHost, f);
    }
    EXPECT_TRUE(watcher.boxes().isEmpty());
    EXPECT_FALSE(servicesQuery->isOpen());
    EXPECT_EQ(servicesGrid->shownRowCount(), 0);
    EXPECT_EQ(f->findChild<QWidget*>(QStringLiteral("workingNote")), nullptr);

    holder->execute(QStringLiteral("UNLOCK TABLES"));
    QTest::mouseClick(searchButton, Qt::LeftButton);
    EXPECT_TRUE(watcher.boxes().isEmpty());
    EXPECT_EQ(testsupport::joinedRows(servicesGrid),
              QStringList({"1|3100000000001|นายสมชาย ใจดี|2017-03-12|2017-03-10"}));
}

// An account the clinic's administrator made, with a password: ยกเลิก's second connection logs
// in with it too, and the statement stops on the server. The program's session waits two
// minutes at most for the locked tables, so a ยกเลิก that fails ends as a failed search, not a hang.
TEST_F(StatementCancel, CancelStopsTheStatementOfAnAccountWithAPassword)
{
    const QString user = QStringLiteral("officer_%1").arg(QRandomGenerator::global()->bounded(1000000));
    const QString password = QStringLiteral("Pcu-2560!");
    clinic->exec(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2';"
                                " GRANT SELECT ON %3.* TO '%1'@'%';"
                                " GRANT CREATE, DROP, INSERT, ALTER ON %3.result_audit_ruvo TO '%1'@'%';"
                                " GRANT CREATE, DROP, INSERT, ALTER ON %3.result_audit_ruvo_new TO '%1'@'%';"
                                " GRANT CREATE, DROP, INSERT ON %3.result_audit_ruvo_old TO '%1'@'%'")
                     .arg(user, password, clinic->name()));
    struct DropUser {
        testdb::ClinicDb* clinic;
        QString user;
        ~DropUser() { clinic->exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(user)); }
    } dropUser{clinic.get(), user};

    db::Connection& c = w->connection();
    c.close();
    c.setUserName(user);
    c.setPassword(password);
    c.setInitStatement(testdb::pinClock(testsupport::kPinnedNow)
                       + QStringLiteral("; SET SESSION lock_wait_timeout = 120"));

    auto holder = clinic->adminConnection();   // another program that locks the tables
    holder->execute(QStringLiteral("LOCK TABLES vn_stat WRITE, patient WRITE"));
    testsupport::ModalWatcher watcher;
    {
        testsupport::CancelHand hand(800);
        // a search left waiting would end at the lock's timeout with a box, found below
        QTest::mouseClick(searchButton, Qt::LeftButton);
        EXPECT_TRUE(hand.clicked);
    }
    for (const auto& box : watcher.boxes())
        ADD_FAILURE() << "box after ยกเลิก: " << box.text.toStdString();
    watcher.clear();
    EXPECT_EQ(servicesGrid->shownRowCount(), 0);

    db::Query running(holder.get());
    running.setSql(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST"
                                  " WHERE USER = '%1' AND COMMAND = 'Query'")
                       .arg(user));
    running.open();
    EXPECT_EQ(running.value(0, 0).toInt(), 0) << "the account's statement still runs on the server";

    holder->execute(QStringLiteral("UNLOCK TABLES"));
    QTest::mouseClick(searchButton, Qt::LeftButton);
    EXPECT_TRUE(watcher.boxes().isEmpty());
    EXPECT_EQ(testsupport::joinedRows(servicesGrid),
              QStringList({"1|3100000000001|นายสมชาย ใจดี|2017-03-12|2017-03-10"}));
    db::Query who(&c);   // the window ran as the account, not as the test server's root
    who.setSql(QStringLiteral("SELECT CURRENT_USER()"));
    who.open();
    EXPECT_EQ(who.value(0, 0).toString(), user + QStringLiteral("@%"));
}

// A statement of the window's own query stopped through the note; the query stays closed,
// the handler sees the stop (no rows, nothing after it runs), and the connection goes on.
TEST_F(StatementCancel, CancelOfASleepLeavesTheConnectionUsable)
{
    db::Query* q = servicesQuery;
    q->setSql(QStringLiteral("SELECT SLEEP(300) AS s"));
    {
        testsupport::CancelHand hand;
        EXPECT_THROW(q->open(), db::Cancelled);   // stopped, not waited out
        EXPECT_TRUE(hand.clicked);
    }
    EXPECT_FALSE(q->isOpen());
    q->setSql(QStringLiteral("SELECT 7 AS n"));
    q->open();
    EXPECT_EQ(q->value(0, 0).toInt(), 7);
}

// A statement of less than half a second shows no note, unless it belongs to a piece of work
// (a run of every check) that has gone on longer: then the note is there, over the window of
// the work.
TEST_F(StatementCancel, ShortStatementsShowANoteOnlyWithinALongerPieceOfWork)
{
    const auto noteDuring = [&](const QString& sql) {
        bool seen = false;
        std::atomic<bool> stop{false};
        std::thread watch([&] {
            while (!stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                QMetaObject::invokeMethod(
                    qApp, [&] { seen = seen || f->findChild<QWidget*>(QStringLiteral("workingNote")); },
                    Qt::QueuedConnection);
            }
        });
        db::Query q(&w->connection());
        q.setSql(sql);
        q.open();
        stop = true;
        watch.join();
        QCoreApplication::processEvents();
        return seen;
    };
    EXPECT_FALSE(noteDuring(QStringLiteral("SELECT 1")));
    widgets::LongWork work(f);
    QTest::qWait(600);
    EXPECT_TRUE(noteDuring(QStringLiteral("SELECT SLEEP(1)")));
}

// A window closed while its statement runs (by the program: the user's clicks wait) goes once
// the statement has stopped, and the statement is stopped on the server; no message follows,
// as the window it would be about is gone.
TEST_F(StatementCancel, AWindowClosedWhileItsStatementRunsStopsIt)
{
    QPointer<QMdiSubWindow> frame = f->subWindow();
    ASSERT_FALSE(frame.isNull());
    servicesQuery->setSql(QStringLiteral("SELECT SLEEP(300) AS window_closed"));
    testsupport::ModalWatcher watcher;
    {
        WhenRunning closer(*clinic, QStringLiteral("window_closed"), [frame] {
            if (frame)
                frame->close();
        });
        EXPECT_THROW(servicesQuery->open(), db::Cancelled);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull()) << "the window stayed";
    EXPECT_TRUE(clinic->waitUntilStatementGone(QStringLiteral("window_closed")))
        << "the statement of the closed window still runs on the server";
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

// The program ending while a statement runs (the desktop session ends, the last window closes)
// does not wait the statement out: it is stopped on the server.
TEST_F(StatementCancel, TheProgramEndingStopsTheRunningStatement)
{
    servicesQuery->setSql(QStringLiteral("SELECT SLEEP(300) AS program_ends"));
    {
        WhenRunning quit(*clinic, QStringLiteral("program_ends"), [] { QCoreApplication::exit(0); });
        EXPECT_THROW(servicesQuery->open(), db::Cancelled);   // not waited out
    }
    // looked at from a thread of its own: this one's waits end at once once the program ends
    bool gone = false;
    std::thread([&] { gone = clinic->waitUntilStatementGone(QStringLiteral("program_ends")); }).join();
    EXPECT_TRUE(gone) << "the statement still runs on the server after the program ended";
}
