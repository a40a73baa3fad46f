// The connection dialog: its file, its Button1 state, connecting and the failures.
#include "connect_controls.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/settings/folders.h"
#include "shell/connect_u.h"
#include "shell_fixture.h"
#include "support/cancel_hand.h"
#include "support/child_process.h"
#include "support/login_listener.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include "support/test_db.h"
#include "support/tls_server.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace shelltest;
using testsupport::ModalWatcher;

namespace {

// The text of the success box. Tests compare whole box texts against it, so any change here must
// match the dialog.
const QString Connected = QStringLiteral("เชื่อมต่อสำเร็จ");

class ShellConnectTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Registered before startMain, so the main window can open TKeep_f by class name. One test
        // later opens it to hold rows while connecting and disconnecting.
        standIn(QStringLiteral("TKeep_f"), /*freeOnClose=*/false, /*readsRows=*/true);
        startMain();
    }
    // A dialog as the ribbon builds it, shown without its own modal loop so the test drives it.
    std::unique_ptr<Tconnect_f> openDialog()
    {
        // The dialog uses the main window's own connection, so opening or closing it here changes
        // what main->connection() reports. The unique_ptr deletes the dialog when the test drops
        // it.
        auto d = std::make_unique<Tconnect_f>(main->connection(), main.get());
        // show() and not exec(): the call returns at once, and the test clicks the buttons itself.
        d->show();
        return d;
    }
    // the clinic's account and password, as a clinic types them
    void fillForTestServer(const Tconnect_f& d)
    {
        // Only the text fields are set. The TLS box and the CA field keep whatever state they had.
        const ConnectControls ui(d);
        ui.server->setText(testdb::host());
        ui.database->setText(clinicDb().name());
        ui.username->setText(clinicDb().user());
        ui.password->setText(testdb::ClinicDb::password());
        ui.port->setText(QString::number(testdb::port()));
    }
};

TEST_F(ShellConnectTest, FirstStartShowsInitialTextsAndAConnectWritesFourKeys)
{
    // requireServer may mark the test skipped, but a skip inside a helper only returns from the
    // helper, so the test returns here.
    requireServer();
    if (IsSkipped())
        return;
    auto d = openDialog();
    const ConnectControls ui(*d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("ตั้งค่าการเชื่อมต่อฐานข้อมูล Hosxp_pcu"));
    // With no config file, every field opens on the built-in defaults.
    EXPECT_EQ(ui.server->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ui.database->text(), QStringLiteral("hosxp_pcu"));
    EXPECT_EQ(ui.username->text(), QStringLiteral("sa"));
    EXPECT_EQ(ui.password->text(), QStringLiteral("sa"));
    EXPECT_EQ(ui.password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ui.port->text(), QStringLiteral("3306"));
    EXPECT_TRUE(ui.connectButton->isEnabled());
    EXPECT_EQ(d->focusWidget(), ui.server);
    EXPECT_FALSE(ui.keychainNote->isHidden());   // tests run without a credential store
    // The file lives in the fixture's home folder, not in the working directory.
    EXPECT_EQ(d->configFile(), home.filePath(QStringLiteral("config.ini")));

    // the keyboard order
    QStringList order;
    // The focus chain is circular, so the walk ends on the count of names, not at an end of the
    // chain. Widgets without Tab focus are passed over.
    for (QWidget* w = ui.server; order.size() < 10; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
    EXPECT_EQ(order,
              QStringList({"server", "database", "username", "password", "port", "tls", "tlsCa", "tlsCaBrowse",
                           "Button1", "Button2"}));
    // no TLS until asked for
    EXPECT_FALSE(ui.tls->isChecked());
    // The CA field and its browse button stay disabled until TLS is ticked.
    EXPECT_FALSE(ui.tlsCa->isEnabled());
    EXPECT_FALSE(ui.tlsCaBrowse->isEnabled());

    ModalWatcher watcher;
    fillForTestServer(*d);
    QTest::mouseClick(ui.connectButton, Qt::LeftButton);
    // Exactly one box, the success note, with no icon and the program's title.
    ASSERT_EQ(watcher.boxes().size(), 1);
    EXPECT_EQ(watcher.boxes()[0].text, Connected);
    EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(watcher.boxes()[0].title, QStringLiteral("ตรวจคุณภาพข้อมูล"));
    EXPECT_TRUE(main->connection().isOpen());
    EXPECT_EQ(main->connection().database(), clinicDb().name());
    // On success the dialog hides with Accepted, and its connect button is disabled.
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(ui.connectButton->isEnabled());
    // Four keys in this order under a lowercase [setting] section. No password key is written.
    EXPECT_EQ(configText(),
              QStringLiteral("[setting]\nserver=%1\ndatabase=%2\nusername=%3\nport=%4\n")
                  .arg(testdb::host(), clinicDb().name(), clinicDb().user())
                  .arg(testdb::port()));

    // opened while connected: Button1 disabled
    auto again = openDialog();
    const ConnectControls againUi(*again);
    // A dialog opened while connected starts with its connect button disabled and reads its fields
    // from the file just written.
    EXPECT_FALSE(againUi.connectButton->isEnabled());
    EXPECT_EQ(againUi.server->text(), testdb::host());
}

// A connection that is slow to be made shows the working note; ยกเลิก ends the attempt quietly,
// where waiting it out would end in the error box.
TEST_F(ShellConnectTest, ConnectingShowsTheNoteAndCancelEndsTheAttempt)
{
    // a server that takes the call and never greets: the client waits for its first word
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // With a zeroed port the bind lets the system choose a free port, and getsockname reads that
    // port back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Listening is enough for the client's connect to complete, but nothing ever answers, so the
    // client hangs waiting for the greeting.
    ASSERT_EQ(listen(fd, 4), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);

    ModalWatcher watcher;
    auto d = openDialog();
    const ConnectControls ui(*d);
    fillForTestServer(*d);
    ui.port->setText(QString::number(ntohs(a.sin_port)));
    {
        // Within this scope the CancelHand reports whether it clicked and what the working note
        // said. Both fields are read before the scope ends.
        testsupport::CancelHand hand;
        QTest::mouseClick(ui.connectButton, Qt::LeftButton);
        EXPECT_TRUE(hand.clicked);
        EXPECT_TRUE(hand.noteText.startsWith(QStringLiteral("กำลังเชื่อมต่อ... "))) << hand.noteText.toStdString();
    }
    // A cancelled attempt raises no box, leaves the connection closed, and keeps the dialog open
    // with its button usable.
    EXPECT_TRUE(watcher.boxes().isEmpty()) << watcher.boxes().first().text.toStdString();
    EXPECT_FALSE(main->connection().isOpen());
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(ui.connectButton->isEnabled());
    close(fd);
}

TEST_F(ShellConnectTest, ClosingTheDialogWritesNothing)
{
    auto d = openDialog();
    ConnectControls(*d).server->setText(QStringLiteral("changed"));
    // Escape does not hide it.
    QTest::keyClick(d.get(), Qt::Key_Escape);   // no button merely closes it
    EXPECT_TRUE(d->isVisible());
    d->close();
    // The config is still absent: only a connect writes it.
    EXPECT_EQ(configText(), QStringLiteral("<no file>"));
    EXPECT_FALSE(main->connection().isOpen());
}

TEST_F(ShellConnectTest, ValuesAreWrittenBeforeConnectingSoAFailureShowsThemNextTime)
{
    ModalWatcher watcher;
    auto d = openDialog();
    const ConnectControls ui(*d);
    ui.server->setText(QStringLiteral("127.0.0.1"));
    ui.database->setText(QStringLiteral("ฐานข้อมูล"));
    ui.username->setText(QStringLiteral("nurse"));
    ui.password->setText(QStringLiteral("pässwörd"));
    // Nothing listens on port 1, so the attempt is refused after the values are written.
    ui.port->setText(QStringLiteral("1"));
    QTest::mouseClick(ui.connectButton, Qt::LeftButton);
    ASSERT_EQ(watcher.boxes().size(), 1);
    EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
    // The password typed is never put in the file.
    EXPECT_FALSE(configText().contains(QStringLiteral("pässwörd")));
    // Deleting the dialog shows that the next one reads its fields from the file and from what the
    // program holds, not from this widget.
    d.reset();

    auto next = openDialog();
    const ConnectControls nextUi(*next);
    EXPECT_EQ(nextUi.server->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(nextUi.database->text(), QStringLiteral("ฐานข้อมูล"));
    EXPECT_EQ(nextUi.username->text(), QStringLiteral("nurse"));
    EXPECT_EQ(nextUi.password->text(), QStringLiteral("pässwörd"));   // kept for the running program
    EXPECT_EQ(nextUi.port->text(), QStringLiteral("1"));
}

TEST_F(ShellConnectTest, MissingPortKeyEmptiesTheFieldAndStopsTheConnect)
{
    // A capitalised section and Server key, CRLF line ends and no port key. The dialog still reads
    // the values it finds.
    writeConfig("[Setting]\r\nServer=10.1.1.1\r\ndatabase=db1\r\nusername=u1\r\n");
    // Set beforehand so the test can show that the failed conversion does not touch the port.
    main->connection().setPort(4321);
    ModalWatcher watcher;
    auto d = openDialog();
    const ConnectControls ui(*d);
    // the dialog opens with what it could read, after a box that names the file and the key
    ASSERT_EQ(watcher.boxes().size(), 1);
    EXPECT_TRUE(watcher.boxes()[0].text.contains(QDir::toNativeSeparators(home.filePath(QStringLiteral("config.ini")))))
        << watcher.boxes()[0].text.toStdString();
    EXPECT_TRUE(watcher.boxes()[0].text.contains(QStringLiteral("lacks the key \"port\"")));
    EXPECT_EQ(ui.server->text(), QStringLiteral("10.1.1.1"));
    // no key and nothing stored: the installed default, as on a first start
    EXPECT_EQ(ui.password->text(), settings::connectionDefaults().password);
    EXPECT_EQ(ui.port->text(), QString());
    QTest::mouseClick(ui.connectButton, Qt::LeftButton);
    ASSERT_EQ(watcher.boxes().size(), 2);
    // The empty port fails the integer conversion with this exact text.
    EXPECT_EQ(watcher.boxes()[1].text, QStringLiteral("'' is not a valid integer value."));
    EXPECT_EQ(watcher.boxes()[1].icon, QMessageBox::Critical);
    // The file is rewritten before the failure, keeping CRLF and adding an empty port key.
    EXPECT_TRUE(configText().endsWith(QStringLiteral("username=u1\r\nport=\r\n")));
    EXPECT_EQ(main->connection().server(), QStringLiteral("10.1.1.1"));   // set before the conversion
    EXPECT_EQ(main->connection().port(), 4321);   // kept
    EXPECT_FALSE(main->connection().isOpen());
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(ui.connectButton->isEnabled());
}

TEST_F(ShellConnectTest, OldClearTextPasswordIsReadOnceAndRemovedAtTheNextConnect)
{
    writeConfig("[setting]\nserver=127.0.0.1\ndatabase=x\nusername=u\npassword=old secret\nport=1\n");
    ModalWatcher watcher;
    auto d = openDialog();
    const ConnectControls ui(*d);
    // The old password key is still read into the field.
    EXPECT_EQ(ui.password->text(), QStringLiteral("old secret"));
    QTest::mouseClick(ui.connectButton, Qt::LeftButton);   // refused: the file is written all the same
    ASSERT_EQ(watcher.boxes().size(), 1);
    // The rewrite leaves the password key out, so the clear text is gone from the file after one
    // connect.
    EXPECT_EQ(configText(), QStringLiteral("[setting]\nserver=127.0.0.1\ndatabase=x\nusername=u\nport=1\n"));
    d.reset();
    // The file no longer has it, but the running program still does.
    EXPECT_EQ(ConnectControls(*openDialog()).password->text(), QStringLiteral("old secret"));
}

// One event applied to the dialog, and whether the connect button is enabled after it.
struct EnableCase {
    const char* name;
    std::function<void(const ConnectControls&)> event;
    bool enabled;
};

TEST_F(ShellConnectTest, Button1FollowsItsEvents)
{
    // Any key in the server or database field enables the button, even a cursor or Shift key. A
    // paste into those two fields, done here with insert() and so without a key event, does not.
    // Changes to the other fields enable it either way.
    const EnableCase cases[] = {
        {"cursor key in server", [](const ConnectControls& ui) { QTest::keyClick(ui.server, Qt::Key_Left); }, true},
        {"key in database", [](const ConnectControls& ui) { QTest::keyClick(ui.database, Qt::Key_Shift); }, true},
        {"mouse paste into server", [](const ConnectControls& ui) { ui.server->insert(QStringLiteral("10.")); }, false},
        {"mouse paste into database", [](const ConnectControls& ui) { ui.database->insert(QStringLiteral("x")); },
         false},
        {"username typed", [](const ConnectControls& ui) { QTest::keyClicks(ui.username, QStringLiteral("a")); }, true},
        {"username pasted", [](const ConnectControls& ui) { ui.username->insert(QStringLiteral("b")); }, true},
        {"password changed", [](const ConnectControls& ui) { ui.password->insert(QStringLiteral("c")); }, true},
        {"port changed", [](const ConnectControls& ui) { ui.port->insert(QStringLiteral("1")); }, true},
        {"TLS ticked", [](const ConnectControls& ui) { testsupport::clickAsUser(ui.tls); }, true},
        {"CA file typed", [](const ConnectControls& ui) { QTest::keyClicks(ui.tlsCa, QStringLiteral("c")); }, true},
        {"Button2",
         [](const ConnectControls& ui) {
             // Enabled by hand so that the click reaches it whatever state the dialog left it in.
             ui.disconnectButton->setEnabled(true);
             QTest::mouseClick(ui.disconnectButton, Qt::LeftButton);
         },
         true},
    };
    auto d = openDialog();
    const ConnectControls ui(*d);
    for (const EnableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts disabled, so only its own event can turn the button on.
        ui.connectButton->setEnabled(false);
        c.event(ui);
        EXPECT_EQ(ui.connectButton->isEnabled(), c.enabled);
    }
}

TEST_F(ShellConnectTest, ConnectAndDisconnectEmptyTheGridsOfOpenWindows)
{
    requireServer();
    if (IsSkipped())
        return;
    useTestServer(main->connection());
    auto* probe = qobject_cast<ProbeForm*>(main->openWindow(QStringLiteral("TKeep_f"), QString()));
    ASSERT_EQ(probe->query->recordCount(), 2);
    ModalWatcher watcher;

    auto d = openDialog();
    const ConnectControls ui(*d);
    EXPECT_FALSE(ui.connectButton->isEnabled());   // connected by the window's query
    QTest::mouseClick(ui.disconnectButton, Qt::LeftButton);
    EXPECT_FALSE(main->connection().isOpen());
    EXPECT_TRUE(ui.connectButton->isEnabled());
    EXPECT_TRUE(d->isVisible());
    // Disconnecting empties the open window's query: both its record count and its row count drop
    // to 0.
    EXPECT_EQ(probe->query->recordCount(), 0);
    EXPECT_EQ(probe->query->rowCount(), 0);

    // Filled again, so the reconnect below has rows to empty.
    probe->query->open();
    ASSERT_EQ(probe->query->rowCount(), 2);
    fillForTestServer(*d);
    QTest::mouseClick(ui.connectButton, Qt::LeftButton);   // reconnects: closes first
    ASSERT_EQ(watcher.boxes().size(), 1);
    EXPECT_EQ(watcher.boxes()[0].text, Connected);
    EXPECT_TRUE(main->connection().isOpen());
    // Connecting closes the connection first, which empties the window's rows again.
    EXPECT_EQ(probe->query->rowCount(), 0);
}

// spoil changes the filled-in form and is given the fixture's home path. expected judges the error
// box's text.
struct BadInput {
    const char* name;
    std::function<void(const ConnectControls&, const QString& home)> spoil;
    std::function<bool(const QString&)> expected;
};

TEST_F(ShellConnectTest, BadInputShowsItsErrorAndTheProgramGoesOn)
{
    requireServer();
    if (IsSkipped())
        return;
    // A listener that asks for the clear-text login method. The dialog must refuse to answer it
    // without TLS.
    testsupport::LoginListener clearText("mysql_clear_password");
    const BadInput cases[] = {
        {"a server that asks for the password in clear, without TLS",
         [&clearText](const ConnectControls& ui, const QString&) {
             ui.server->setText(QStringLiteral("127.0.0.1"));
             ui.port->setText(QString::number(clearText.port()));
         },
         [](const QString& t) {
             // The Thai explanation first, then a blank line and the English reason.
             return t.startsWith(QStringLiteral("เครื่องแม่ข่ายขอให้ส่งรหัสผ่านในแบบที่อ่านได้ระหว่างทาง"))
                 && t.contains(QStringLiteral("\n\nThe server asked for a login method that would let it read"));
         }},
        {"non-numeric port",
         [](const ConnectControls& ui, const QString&) { ui.port->setText(QStringLiteral("33o6")); },
         [](const QString& t) { return t == QStringLiteral("'33o6' is not a valid integer value."); }},
        {"port out of range (never wrapped)",
         [](const ConnectControls& ui, const QString&) { ui.port->setText(QStringLiteral("68858")); },
         [](const QString& t) {
             // 68858 is over 65535. Cut to 16 bits it would become 3322 and reach some other port,
             // so it is refused as it stands.
             return t == QStringLiteral("port 68858 is out of range: a port is a number from 1 to 65535.");
         }},
        {"Thai digits in the port",
         [](const ConnectControls& ui, const QString&) { ui.port->setText(QStringLiteral("๓๓๐๖")); },
         [](const QString& t) { return t == QStringLiteral("'๓๓๐๖' is not a valid integer value."); }},
        {"unreachable server",
         [](const ConnectControls& ui, const QString&) {
             ui.server->setText(QStringLiteral("127.0.0.1"));
             ui.port->setText(QStringLiteral("1"));
         },
         // what is wrong and what to check in Thai, the client's own text below it
         [](const QString& t) {
             return t.startsWith(QStringLiteral("เชื่อมต่อเครื่องแม่ข่ายไม่ได้ ตรวจสอบ IP Server และ port"))
                 && t.contains(QStringLiteral("connect"), Qt::CaseInsensitive);
         }},
        {"wrong password",
         [](const ConnectControls& ui, const QString&) { ui.password->setText(QStringLiteral("wrong")); },
         [](const QString& t) {
             return t.startsWith(QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง"))
                 && t.contains(QStringLiteral("\n\nAccess denied"));
         }},
        // the clinic's account may not learn whether another database exists
        {"unknown database",
         [](const ConnectControls& ui, const QString&) { ui.database->setText(QStringLiteral("no_such_db_7f3a9")); },
         [](const QString& t) {
             return t.startsWith(QStringLiteral("ผู้ใช้นี้ไม่มีสิทธิ์ใช้ฐานข้อมูลนี้ ตรวจสอบชื่อ Database"))
                 && t.contains(QStringLiteral("Access denied for user"));
         }},
        {"unwritable folder",
         [](const ConnectControls&, const QString& homePath) {
             // Points the home folder at a folder that does not exist, so writing the config fails
             // before any connect. The loop sets it back.
             qputenv("MIDRAS_HOME", (homePath + "/missing/folder").toUtf8());
         },
         [](const QString& t) {
             return t.startsWith(QStringLiteral("Unable to write to "))
                 && t.contains(QStringLiteral("/missing/folder/config.ini: "))
                 && t.contains(QStringLiteral("does not exist"));
         }},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        // A new watcher and dialog for each case, so every case starts with no boxes and its own
        // form.
        ModalWatcher watcher;
        auto d = openDialog();
        const ConnectControls ui(*d);
        fillForTestServer(*d);
        c.spoil(ui, home.path());
        QTest::mouseClick(ui.connectButton, Qt::LeftButton);
        // Only the one error box: a failure raises no second one.
        ASSERT_EQ(watcher.boxes().size(), 1);
        EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(watcher.boxes()[0].title, QStringLiteral("ตรวจคุณภาพข้อมูล"));
        EXPECT_TRUE(c.expected(watcher.boxes()[0].text)) << watcher.boxes()[0].text.toStdString();
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(ui.connectButton->isEnabled());
        EXPECT_FALSE(main->connection().isOpen());

        // corrected, the same dialog connects
        qputenv("MIDRAS_HOME", home.path().toUtf8());
        // Refilled with good values; the same dialog then connects, which shows that a failure
        // leaves it usable.
        fillForTestServer(*d);
        QTest::mouseClick(ui.connectButton, Qt::LeftButton);
        ASSERT_EQ(watcher.boxes().size(), 2);
        EXPECT_EQ(watcher.boxes()[1].text, Connected);
        EXPECT_TRUE(main->connection().isOpen());
        // Closed so that the next case starts unconnected.
        main->connection().close();
    }
}

// A full disk at connect: an error box with the system's reason, never "connected"; the old
// file stays as it was and nothing is connected.
TEST_F(ShellConnectTest, AFailedWriteOfTheSettingsIsAnErrorNotASuccess)
{
    const QByteArray old = "[setting]\nserver=10.9.9.9\ndatabase=d\nusername=u\nport=3306\n";
    writeConfig(old);
    ModalWatcher watcher;
    auto d = openDialog();
    const ConnectControls ui(*d);
    // A change, so the file to write differs from the old one.
    ui.server->setText(QStringLiteral("127.0.0.1"));
    {
        // Within this scope the size limit is below the new file's length, so the write fails with
        // the system's "File too large".
        testsupport::FileSizeLimit diskFull(8);
        QTest::mouseClick(ui.connectButton, Qt::LeftButton);
    }
    ASSERT_EQ(watcher.boxes().size(), 1);
    EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(watcher.boxes()[0].text.contains(QStringLiteral("File too large")))
        << watcher.boxes()[0].text.toStdString();
    EXPECT_NE(watcher.boxes()[0].text, Connected);
    // The failed write leaves the old file exactly as it was.
    EXPECT_EQ(configText().toUtf8(), old);
    EXPECT_FALSE(main->connection().isOpen());
    EXPECT_TRUE(d->isVisible());
}

TEST_F(ShellConnectTest, RibbonButtonBuildsAFreshModalDialogEachTime)
{
    ModalWatcher watcher;
    QStringList servers;
    QList<QPointer<QDialog>> dialogs;
    // Runs whenever the ribbon's dialog shows. It records the server field, changes it, and then
    // rejects the dialog.
    watcher.setDialogAction("Tconnect_f", [&](QDialog* dlg) {
        auto* d = qobject_cast<Tconnect_f*>(dlg);
        dialogs << dlg;
        EXPECT_TRUE(d->isModal());
        const ConnectControls ui(*d);
        servers << ui.server->text();
        ui.server->setText(QStringLiteral("not kept"));
        d->reject();
    });
    testsupport::pressRibbonButton(main.get(), "dxBarButton2");
    testsupport::pressRibbonButton(main.get(), "dxBarButton2");
    EXPECT_EQ(servers, QStringList({"127.0.0.1", "127.0.0.1"}));
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_TRUE(dialogs[0].isNull());   // freed when its modal run ended
    EXPECT_TRUE(dialogs[1].isNull());
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

// Chooses `file` in the file dialog that the browse button beside the CA file opens.
void chooseCaFile(ModalWatcher& watcher, const ConnectControls& ui, const QString& file)
{
    // Set before the click, so it runs when the browse button opens the file dialog.
    watcher.setDialogAction("QFileDialog", [file](QDialog* d) {
        // typed into its name field, as a user does
        QTest::keyClicks(testsupport::child<QLineEdit>(d, "fileNameEdit"), file);
        d->accept();   // the file dialog's own: it takes the name typed
    });
    testsupport::clickAsUser(ui.tlsCaBrowse);
    // Separators are made forward before comparing, since the field may hold the platform's native
    // form.
    ASSERT_EQ(QDir::fromNativeSeparators(ui.tlsCa->text()), file);
}

// Ticked, the server must show a certificate signed by the chosen CA: one of another CA is
// refused in Thai with the client library's reason, a CA file that cannot be read is named
// before anything is written, and the right one gives an encrypted session and is kept.
TEST_F(ShellConnectTest, TlsTickedTheServerMustShowACertificateOfTheChosenCa)
{
    testsupport::TlsServer server;
    ASSERT_TRUE(server.started());
    ModalWatcher watcher;
    auto d = openDialog();
    const ConnectControls ui(*d);

    // laid out whole on a 1366x768 screen, each caption within its widget
    EXPECT_LE(d->width(), 1366);
    // The height must also leave 60 of the 768 free.
    EXPECT_LE(d->height(), 768 - 60);
    for (QWidget* w : QList<QWidget*>{ui.tls, ui.tlsCa, ui.tlsCaBrowse}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Each TLS widget lies inside the dialog and is at least as wide as its own size hint.
        EXPECT_TRUE(d->rect().contains(w->geometry()));
        EXPECT_LE(w->sizeHint().width(), w->width());
    }

    const testdb::ClinicDb clinic(false, server.port());
    ui.server->setText(QStringLiteral("127.0.0.1"));
    ui.database->setText(clinic.name());
    ui.username->setText(clinic.user());
    ui.password->setText(testdb::ClinicDb::password());
    ui.port->setText(QString::number(server.port()));
    // Ticked as a user would, which enables the CA field and its browse button.
    testsupport::clickAsUser(ui.tls);
    ASSERT_TRUE(ui.tls->isChecked());
    ASSERT_TRUE(ui.tlsCaBrowse->isEnabled());

    // a CA that did not sign the server's certificate: refused, in Thai with the library's reason
    chooseCaFile(watcher, ui, server.otherCaFile());
    testsupport::clickAsUser(ui.connectButton);
    ASSERT_EQ(watcher.boxes().size(), 1);
    const QString refusal = watcher.boxes()[0].text;
    EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("การเชื่อมต่อแบบเข้ารหัส (TLS) ถูกปฏิเสธ"))) << refusal.toStdString();
    // The client library's certificate check reason follows the Thai text.
    EXPECT_TRUE(refusal.contains(QStringLiteral("unable to get local issuer certificate"))) << refusal.toStdString();
    EXPECT_FALSE(main->connection().isOpen());
    EXPECT_TRUE(d->isVisible());

    // a CA file that cannot be read: named with the reason, nothing written or connected
    const QString before = configText();
    // A path that does not exist. It is refused, named with the system's reason, before anything
    // is written.
    ui.tlsCa->setText(server.folder() + QStringLiteral("/none.pem"));
    testsupport::clickAsUser(ui.connectButton);
    ASSERT_EQ(watcher.boxes().size(), 2);
    EXPECT_EQ(watcher.boxes()[1].text,
              QStringLiteral("ใช้ไฟล์ CA นี้ไม่ได้: %1/none.pem\n(No such file or directory).").arg(server.folder()));
    // The file is unchanged by the refused CA.
    EXPECT_EQ(configText(), before);

    // the right CA: an encrypted session, and the choice kept for the next time
    chooseCaFile(watcher, ui, server.caFile());
    testsupport::clickAsUser(ui.connectButton);
    ASSERT_EQ(watcher.boxes().size(), 3);
    EXPECT_EQ(watcher.boxes()[2].text, Connected);
    ASSERT_TRUE(main->connection().isOpen());
    db::Query q(&main->connection());
    q.setSql(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
    q.open();
    // A non-empty Ssl_cipher for this session shows that the connection really is encrypted.
    EXPECT_FALSE(q.value(0, 1).toString().isEmpty());
    // TLS adds two keys after the four, with the CA path as chosen.
    EXPECT_EQ(configText(),
              QStringLiteral("[setting]\nserver=127.0.0.1\ndatabase=%1\nusername=%1\nport=%2\n"
                             "tls=yes\ntls-ca=%3\n")
                  .arg(clinic.name())
                  .arg(server.port())
                  .arg(server.caFile()));
    d.reset();
    const auto again = openDialog();
    const ConnectControls againUi(*again);
    // A fresh dialog reopens with TLS ticked and the saved CA file.
    EXPECT_TRUE(againUi.tls->isChecked());
    EXPECT_EQ(QDir::fromNativeSeparators(againUi.tlsCa->text()), server.caFile());
}

}   // namespace
