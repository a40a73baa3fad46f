// The connection dialog asks for an encrypted connection: the box ticked, the CA file chosen
// with the browse button, the refusal of a certificate that does not verify and the settings
// kept in config.ini.
#include "connect_controls.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "shell/connect_u.h"
#include "shell_fixture.h"
#include "support/modal_watcher.h"
#include "support/test_db.h"
#include "support/tls_server.h"
#include <QDir>
#include <QFileDialog>
#include <QTest>

using namespace shelltest;
using testsupport::clickAsUser;
using testsupport::ModalWatcher;
using testsupport::TlsServer;

namespace {

const QString Connected = QStringLiteral("เชื่อมต่อสำเร็จ");

class TlsDialogTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        startMain();
    }
    std::unique_ptr<Tconnect_f> openDialog()
    {
        auto d = std::make_unique<Tconnect_f>(main->connection(), main.get());
        d->show();
        return d;
    }
    // Chooses `file` in the file dialog that the browse button opens.
    void browseTo(ModalWatcher& watcher, const ConnectControls& ui, const QString& file)
    {
        watcher.setDialogAction("QFileDialog", [file](QDialog* d) {
            auto* chooser = qobject_cast<QFileDialog*>(d);
            chooser->selectFile(file);
            chooser->accept();
        });
        clickAsUser(ui.tlsCaBrowse);
        ASSERT_EQ(QDir::fromNativeSeparators(ui.tlsCa->text()), file);
    }
};

TEST_F(TlsDialogTest, TickedTheServerMustShowACertificateOfTheChosenCa)
{
    TlsServer server;
    ASSERT_TRUE(server.started());
    ModalWatcher watcher;
    auto d = openDialog();
    const ConnectControls ui(*d);

    // laid out whole on a 1366x768 screen, each caption within its widget
    EXPECT_LE(d->width(), 1366);
    EXPECT_LE(d->height(), 768 - 60);
    for (QWidget* w : QList<QWidget*>{ui.tls, ui.tlsCa, ui.tlsCaBrowse}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(d->rect().contains(w->geometry()));
        EXPECT_LE(w->sizeHint().width(), w->width());
    }

    ui.server->setText(QStringLiteral("127.0.0.1"));
    ui.database->setText(QStringLiteral("mysql"));
    ui.username->setText(QStringLiteral("root"));
    ui.password->clear();
    ui.port->setText(QString::number(server.port()));
    clickAsUser(ui.tls);
    ASSERT_TRUE(ui.tls->isChecked());
    ASSERT_TRUE(ui.tlsCaBrowse->isEnabled());

    // a CA that did not sign the server's certificate: refused, in Thai with the library's reason
    browseTo(watcher, ui, server.otherCaFile());
    clickAsUser(ui.connectButton);
    ASSERT_EQ(watcher.boxes().size(), 1);
    const QString refusal = watcher.boxes()[0].text;
    EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("การเชื่อมต่อแบบเข้ารหัส (TLS) ถูกปฏิเสธ"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("unable to get local issuer certificate"))) << refusal.toStdString();
    EXPECT_FALSE(main->connection().isOpen());
    EXPECT_TRUE(d->isVisible());

    // a CA file that cannot be read: named with the reason, nothing written or connected
    const QString before = configText();
    ui.tlsCa->setText(server.folder() + QStringLiteral("/none.pem"));
    clickAsUser(ui.connectButton);
    ASSERT_EQ(watcher.boxes().size(), 2);
    EXPECT_EQ(watcher.boxes()[1].text, QStringLiteral("ใช้ไฟล์ CA นี้ไม่ได้: %1/none.pem\n(No such file or directory).")
                                           .arg(server.folder()));
    EXPECT_EQ(configText(), before);

    // the right CA: an encrypted session, and the choice kept for the next time
    browseTo(watcher, ui, server.caFile());
    clickAsUser(ui.connectButton);
    ASSERT_EQ(watcher.boxes().size(), 3);
    EXPECT_EQ(watcher.boxes()[2].text, Connected);
    ASSERT_TRUE(main->connection().isOpen());
    db::Query q(&main->connection());
    q.setSql(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
    q.open();
    EXPECT_FALSE(q.value(0, 1).toString().isEmpty());
    EXPECT_EQ(configText(), QStringLiteral("[setting]\nserver=127.0.0.1\ndatabase=mysql\nusername=root\nport=%1\n"
                                           "tls=yes\ntls-ca=%2\n")
                                .arg(server.port())
                                .arg(server.caFile()));
    d.reset();
    const auto again = openDialog();
    const ConnectControls againUi(*again);
    EXPECT_TRUE(againUi.tls->isChecked());
    EXPECT_EQ(QDir::fromNativeSeparators(againUi.tlsCa->text()), server.caFile());
}

}   // namespace
