#include "shell/connect_u.h"
#include "platform/db/connection.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/credential_store.h"
#include "platform/settings/folders.h"
#include "platform/settings/str_to_int.h"
#include "platform/widgets/caption_bar.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/form.h"
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

namespace {

QLineEdit* editor(QWidget* parent, const char* name, int left, int top, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(left, top, 145, 21);
    return e;
}

QLabel* label(QWidget* parent, const char* name, int left, int top, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(left, top);
    l->adjustSize();
    return l;
}

QPushButton* button(QWidget* parent, const char* name, int left, int top, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, top, 137, 89);
    b->setAutoDefault(false);   // Return in an editor connects nothing
    return b;
}
}   // namespace

Tconnect_f::Tconnect_f(db::Connection& connection, QWidget* parent) : QDialog(parent), connection_(connection)
{
    setObjectName(QStringLiteral("connect_f"));
    setWindowTitle(QStringLiteral("ตั้งค่าการเชื่อมต่อฐานข้อมูล Hosxp_pcu"));
    setFixedSize(643, 344);
    widgets::installFontSubstitutions();
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    JvNavPanelHeader1 = new widgets::CaptionBar(QStringLiteral("Connection DataBase"), this);
    JvNavPanelHeader1->setObjectName(QStringLiteral("JvNavPanelHeader1"));
    JvNavPanelHeader1->setCaptionFont(QStringLiteral("Arial"), 16, true);
    JvNavPanelHeader1->setGeometry(0, 0, 643, 49);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setGeometry(0, 344 - 41, 643, 41);

    const auto defaults = settings::connectionDefaults();
    server = editor(this, "server", 152, 64, QStringLiteral("127.0.0.1"));
    database = editor(this, "database", 152, 101, QStringLiteral("hosxp_pcu"));
    username = editor(this, "username", 152, 144, defaults.userName);
    password = editor(this, "password", 152, 184, defaults.password);
    password->setEchoMode(QLineEdit::Password);
    cxLabel1 = label(this, "cxLabel1", 80, 65, QStringLiteral("IP Server"));
    cxLabel2 = label(this, "cxLabel2", 80, 105, QStringLiteral("Database"));
    cxLabel3 = label(this, "cxLabel3", 80, 145, QStringLiteral("User"));
    cxLabel4 = label(this, "cxLabel4", 81, 185, QStringLiteral("password"));
    port = editor(this, "port", 152, 224, QStringLiteral("3306"));
    cxLabel5 = label(this, "cxLabel5", 81, 225, QStringLiteral("port"));
    Button1 = button(this, "Button1", 416, 64, QStringLiteral("เชื่อมต่อ"));
    Button2 = button(this, "Button2", 416, 168, QStringLiteral("ยกเลิกการเชื่อม"));

    keychainNote = new QLabel(QStringLiteral("ไม่มีที่เก็บรหัสผ่านของระบบ: รหัสผ่านจะถูกจำไว้จนกว่าจะปิดโปรแกรมเท่านั้น"), Panel1);
    keychainNote->setObjectName(QStringLiteral("keychainNote"));
    keychainNote->setGeometry(10, 0, 643 - 20, 41);
    keychainNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    setTabOrder(server, database);
    setTabOrder(database, username);
    setTabOrder(username, password);
    setTabOrder(password, port);
    setTabOrder(port, Button1);
    setTabOrder(Button1, Button2);

    server->installEventFilter(this);
    database->installEventFilter(this);
    connect(username, &QLineEdit::textChanged, this, &Tconnect_f::usernamePropertiesChange);
    connect(password, &QLineEdit::textChanged, this, &Tconnect_f::passwordPropertiesChange);
    connect(port, &QLineEdit::textChanged, this, &Tconnect_f::portPropertiesChange);
    widgets::connectGuarded(Button1, &QPushButton::clicked, this, &Tconnect_f::Button1Click);
    widgets::connectGuarded(Button2, &QPushButton::clicked, this, &Tconnect_f::Button2Click);

    widgets::guarded([this] { FormCreate(); }, this);
}

Tconnect_f::~Tconnect_f() = default;

void Tconnect_f::FormCreate()
{
    file_config = settings::configFilePath();
    // one read of the file; the store first for the password, then an old INI key
    const settings::LoadedSettings loaded = settings::loadConnectionSettings(file_config);
    if (!QFileInfo::exists(file_config) || loaded.unreadable) {
        updateKeychainNote();
        if (!loaded.problem.isEmpty())
            widgets::showErrorBox(loaded.problem, this);
        return;
    }
    server->setText(loaded.values.server);
    database->setText(loaded.values.database);
    username->setText(loaded.values.userName);
    password->setText(loaded.values.password);
    port->setText(loaded.values.port);
    updateKeychainNote();
    if (!loaded.problem.isEmpty())
        widgets::showErrorBox(loaded.problem, this);
}

void Tconnect_f::FormShow()
{
    Button1->setEnabled(!connection_.isOpen());
    server->setFocus();
}

void Tconnect_f::Button1Click()
{
    db::Connection& conn = connection_;
    conn.close();

    file_config = settings::configFilePath();
    // a failed write stops here with the system's reason: nothing is connected
    settings::saveConnectionSettings(
        file_config, {server->text(), database->text(), username->text(), password->text(), port->text()});
    updateKeychainNote();

    conn.setServer(server->text());
    conn.setDatabase(database->text());
    conn.setUserName(username->text());
    conn.setPassword(password->text());
    conn.setPort(settings::portNumber(port->text()));
    conn.open();

    if (conn.isOpen()) {
        Button1->setEnabled(false);
        widgets::showMessage(QStringLiteral("เชื่อมต่อสำเร็จ"), this);
        accept();
    } else {
        conn.close();
        Button1->setEnabled(true);
        widgets::showMessage(QStringLiteral("ไม่สามารถเชื่อมต่อกับฐานข้อมูล Hosxp_pcu ได้"), this);
    }
}

void Tconnect_f::Button2Click()
{
    connection_.close();
    Button1->setEnabled(true);
}

void Tconnect_f::serverKeyUp()
{
    Button1->setEnabled(true);
}

void Tconnect_f::databaseKeyUp()
{
    Button1->setEnabled(true);
}

void Tconnect_f::usernamePropertiesChange()
{
    Button1->setEnabled(true);
}

void Tconnect_f::passwordPropertiesChange()
{
    Button1->setEnabled(true);
}

void Tconnect_f::portPropertiesChange()
{
    Button1->setEnabled(true);
}

void Tconnect_f::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    widgets::guarded([this] { FormShow(); }, this);
}

void Tconnect_f::keyPressEvent(QKeyEvent* e)
{
    // the dialog closes only by its window's close button or by a successful connect
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool Tconnect_f::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyRelease) {
        if (watched == server)
            serverKeyUp();
        else if (watched == database)
            databaseKeyUp();
    }
    return QDialog::eventFilter(watched, e);
}

void Tconnect_f::updateKeychainNote()
{
    keychainNote->setVisible(!settings::CredentialStore::instance().persistent());
}
