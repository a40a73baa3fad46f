// The password store with a real Secret Service: the keyring daemon that scripts/test starts
// in a private session bus and unlocks. Registered apart (MIDRAS_NO_KEYCHAIN=0), one at a time.
#include "connect_controls.h"
#include "platform/db/connection.h"
#include "platform/settings/credential_store.h"
#include "shell/connect_u.h"
#include "shell_fixture.h"
#include "support/modal_watcher.h"
#include "support/test_db.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <signal.h>

using namespace shelltest;
using testsupport::ModalWatcher;

namespace {

const QString Connected = QStringLiteral("เชื่อมต่อสำเร็จ");

class Keyring : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        bool ok = false;
        daemon = qEnvironmentVariable("MIDRAS_TEST_KEYRING_PID").toInt(&ok);
        ASSERT_TRUE(ok && daemon > 0) << "no Secret Service: these tests run through scripts/test, which starts one";
        ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
        // an account of its own, with a Thai password, so nothing from another run is found
        user = QStringLiteral("kr%1").arg(QRandomGenerator::global()->bounded(100000000));
        pass = QStringLiteral("รหัส-%1").arg(QRandomGenerator::global()->bounded(1000000));
        useAdmin(admin);
        admin.execute(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'").arg(user, pass));
        startMain();
    }
    void TearDown() override
    {
        try {
            admin.execute(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(user));
        } catch (...) {
        }
        ShellFixture::TearDown();
    }
    std::unique_ptr<Tconnect_f> openDialog()
    {
        auto d = std::make_unique<Tconnect_f>(main->connection(), main.get());
        d->show();
        return d;
    }
    QByteArray config(const QString& port, const QString& password = {}) const
    {
        QString text = QStringLiteral("[setting]\nserver=%1\ndatabase=information_schema\nusername=%2\nport=%3\n")
                           .arg(testdb::host(), user, port);
        if (!password.isNull())
            text += QStringLiteral("password=%1\n").arg(password);
        return text.toUtf8();
    }
    // Connects with what the dialog shows; one box, the connected one.
    void connectWith(Tconnect_f& d)
    {
        ModalWatcher watcher;
        QTest::mouseClick(ConnectControls(d).connectButton, Qt::LeftButton);
        ASSERT_EQ(watcher.boxes().size(), 1);
        EXPECT_EQ(watcher.boxes()[0].text, Connected);
        EXPECT_TRUE(main->connection().isOpen());
    }
    // What a later start of the program would find: nothing kept in memory, not connected.
    void forgetSession()
    {
        settings::CredentialStore::instance().clearMemory();
        main->connection().close();
    }

    int daemon = 0;
    QString user, pass;
    db::Connection admin;
};

TEST_F(Keyring, PasswordStoredAtConnectIsReadBackByServerPortAndUser)
{
    const QString port = QString::number(testdb::port());
    auto d = openDialog();
    const ConnectControls ui(*d);
    EXPECT_TRUE(ui.keychainNote->isHidden());
    ui.server->setText(testdb::host());
    ui.database->setText(QStringLiteral("information_schema"));
    ui.username->setText(user);
    ui.password->setText(pass);
    ui.port->setText(port);
    connectWith(*d);
    EXPECT_FALSE(configText().contains(QStringLiteral("password")));
    d.reset();
    forgetSession();

    auto again = openDialog();
    const ConnectControls againUi(*again);
    EXPECT_EQ(againUi.password->text(), pass);
    EXPECT_TRUE(againUi.keychainNote->isHidden());
    connectWith(*again);
    again.reset();
    forgetSession();

    // another port or another user is another key: the installed default comes instead
    for (const QByteArray& other :
         {config(QStringLiteral("3306")), QByteArray(config(port)).replace(user.toUtf8(), "someone_else")}) {
        writeConfig(other);
        auto d2 = openDialog();
        EXPECT_EQ(ConnectControls(*d2).password->text(), QStringLiteral("sa")) << other.toStdString();
    }
}

TEST_F(Keyring, OldConfigPasswordMovesIntoTheStoreAndLeavesTheFile)
{
    const QString port = QString::number(testdb::port());
    writeConfig(config(port, pass));
    auto d = openDialog();
    EXPECT_EQ(ConnectControls(*d).password->text(), pass);
    connectWith(*d);
    EXPECT_EQ(configText(), QString::fromUtf8(config(port)));
    d.reset();
    forgetSession();

    auto again = openDialog();
    EXPECT_EQ(ConnectControls(*again).password->text(), pass);
}

// The store's password wins over a clear-text one still in an old config.ini (a copy of the
// file from before, or a key typed in by hand).
TEST_F(Keyring, TheStoredPasswordWinsOverAnOldConfigPassword)
{
    const QString port = QString::number(testdb::port());
    writeConfig(config(port));
    auto d = openDialog();
    ConnectControls(*d).password->setText(pass);
    connectWith(*d);
    d.reset();
    forgetSession();

    writeConfig(config(port, QStringLiteral("an-old-password")));
    auto again = openDialog();
    EXPECT_EQ(ConnectControls(*again).password->text(), pass);
    connectWith(*again);
}

// A daemon that takes the call and never answers (stopped): the dialog comes up within the
// two seconds with its note, and the password is kept for the running program.
TEST_F(Keyring, StoreThatDoesNotAnswerFallsBackWithinTwoSeconds)
{
    writeConfig(config(QString::number(testdb::port())));
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    struct Resume {
        int pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{daemon};

    QElapsedTimer t;
    t.start();
    auto d = openDialog();
    const qint64 took = t.elapsed();
    // the two seconds and building the dialog, with room for a busy machine; without the
    // program's own limit the call would wait for the bus's 25 seconds
    EXPECT_LT(took, 15000);
    const ConnectControls ui(*d);
    EXPECT_FALSE(ui.keychainNote->isHidden());
    ui.password->setText(pass);
    connectWith(*d);
    d.reset();
    main->connection().close();

    // the store answers again: asked once more, it would be taken up and the note would go
    ASSERT_EQ(::kill(daemon, SIGCONT), 0);
    auto again = openDialog();
    const ConnectControls againUi(*again);
    EXPECT_EQ(againUi.password->text(), pass);
    EXPECT_FALSE(againUi.keychainNote->isHidden()) << "the store is asked again";
}

}   // namespace
