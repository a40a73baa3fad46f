/*
 * Builds the database connection dialog at fixed geometry and fills its editors from the saved
 * settings and credential store. Any edit, a TLS toggle, or a key release in the server or
 * database editor re-enables Connect. Connecting checks the CA file, closes the current
 * connection, saves the values, then opens the connection with them. The dialog is accepted only
 * when that open succeeds, and Disconnect closes the connection and offers Connect again. Button
 * handlers and the load and show steps run through the widgets guarded wrappers, and the checks
 * throw std::runtime_error with Thai messages.
 */
#include "shell/connect_u.h"
#include "platform/db/connection.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/credential_store.h"
#include "platform/settings/folders.h"
#include "platform/settings/str_to_int.h"
#include "platform/widgets/caption_bar.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/form.h"
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

namespace {

// The note panel sits at the bottom edge: its top is this height minus its own 41 pixels.
constexpr int DialogHeight = 400;

QLineEdit* editor(QWidget* parent, const char* name, int left, int top, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    // Every editor starts at 145 by 21 pixels; the CA editor widens itself afterwards.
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
    // The size is fixed, so the absolute positions below stay valid.
    setFixedSize(643, DialogHeight);
    widgets::installFontSubstitutions();
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    auto* captionBar = new widgets::CaptionBar(QStringLiteral("Connection DataBase"), this);
    captionBar->setObjectName(QStringLiteral("JvNavPanelHeader1"));
    captionBar->setCaptionFont(QStringLiteral("Arial"), 16, true);
    captionBar->setGeometry(0, 0, 643, 49);

    auto* notePanel = new QFrame(this);
    notePanel->setObjectName(QStringLiteral("Panel1"));
    notePanel->setFrameShape(QFrame::StyledPanel);
    notePanel->setGeometry(0, DialogHeight - 41, 643, 41);

    // The defaults supply only the user name and password; server, database and port start at
    // fixed values. All of them are replaced when a readable config file exists.
    const auto defaults = settings::connectionDefaults();
    serverEdit_ = editor(this, "server", 152, 64, QStringLiteral("127.0.0.1"));
    databaseEdit_ = editor(this, "database", 152, 101, QStringLiteral("hosxp_pcu"));
    userNameEdit_ = editor(this, "username", 152, 144, defaults.userName);
    passwordEdit_ = editor(this, "password", 152, 184, defaults.password);
    passwordEdit_->setEchoMode(QLineEdit::Password);
    label(this, "cxLabel1", 80, 65, QStringLiteral("IP Server"));
    label(this, "cxLabel2", 80, 105, QStringLiteral("Database"));
    label(this, "cxLabel3", 80, 145, QStringLiteral("User"));
    label(this, "cxLabel4", 81, 185, QStringLiteral("password"));
    portEdit_ = editor(this, "port", 152, 224, QStringLiteral("3306"));
    label(this, "cxLabel5", 81, 225, QStringLiteral("port"));
    tlsBox_ = new QCheckBox(QStringLiteral("เชื่อมต่อแบบเข้ารหัส (TLS) และตรวจใบรับรองของเครื่องแม่ข่าย"), this);
    tlsBox_->setObjectName(QStringLiteral("tls"));
    tlsBox_->setGeometry(152, 264, 470, 21);
    tlsCaEdit_ = editor(this, "tlsCa", 152, 300, QString());
    tlsCaEdit_->setFixedWidth(370);
    tlsCaEdit_->setPlaceholderText(QStringLiteral("ไฟล์ใบรับรองของผู้ออกใบรับรอง (.pem)"));
    label(this, "cxLabel6", 81, 301, QStringLiteral("ไฟล์ CA"));
    tlsCaBrowse_ = new QPushButton(QStringLiteral("เลือก..."), this);
    tlsCaBrowse_->setObjectName(QStringLiteral("tlsCaBrowse"));
    tlsCaBrowse_->setGeometry(530, 299, 92, 23);
    tlsCaBrowse_->setAutoDefault(false);
    connectButton_ = button(this, "Button1", 416, 64, QStringLiteral("เชื่อมต่อ"));
    QPushButton* disconnectButton = button(this, "Button2", 416, 168, QStringLiteral("ยกเลิกการเชื่อม"));

    // The note is a child of the panel, so its geometry is relative to the panel, not the dialog.
    keychainNote_ = new QLabel(QStringLiteral("ไม่มีที่เก็บรหัสผ่านของระบบ: รหัสผ่านจะถูกจำไว้จนกว่าจะปิดโปรแกรมเท่านั้น"), notePanel);
    keychainNote_->setObjectName(QStringLiteral("keychainNote"));
    keychainNote_->setGeometry(10, 0, 643 - 20, 41);
    keychainNote_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The chain follows the on-screen order, from the server editor down to the two buttons.
    setTabOrder(serverEdit_, databaseEdit_);
    setTabOrder(databaseEdit_, userNameEdit_);
    setTabOrder(userNameEdit_, passwordEdit_);
    setTabOrder(passwordEdit_, portEdit_);
    setTabOrder(portEdit_, tlsBox_);
    setTabOrder(tlsBox_, tlsCaEdit_);
    setTabOrder(tlsCaEdit_, tlsCaBrowse_);
    setTabOrder(tlsCaBrowse_, connectButton_);
    setTabOrder(connectButton_, disconnectButton);

    // a key released in the server or database editor offers Connect; a mouse paste there does not
    serverEdit_->installEventFilter(this);
    databaseEdit_->installEventFilter(this);
    connect(userNameEdit_, &QLineEdit::textChanged, this, &Tconnect_f::offerConnect);
    connect(passwordEdit_, &QLineEdit::textChanged, this, &Tconnect_f::offerConnect);
    connect(portEdit_, &QLineEdit::textChanged, this, &Tconnect_f::offerConnect);
    connect(tlsBox_, &QCheckBox::toggled, this, &Tconnect_f::offerConnect);
    connect(tlsBox_, &QCheckBox::toggled, this, &Tconnect_f::enableTlsCaFile);
    connect(tlsCaEdit_, &QLineEdit::textChanged, this, &Tconnect_f::offerConnect);
    widgets::connectGuarded(tlsCaBrowse_, &QPushButton::clicked, this, &Tconnect_f::browseTlsCaFile);
    // Called once after the connections so the CA editor and button start disabled, matching the
    // unchecked box.
    enableTlsCaFile();
    widgets::connectGuarded(connectButton_, &QPushButton::clicked, this, &Tconnect_f::connectWithValues);
    widgets::connectGuarded(disconnectButton, &QPushButton::clicked, this, &Tconnect_f::closeConnection);

    // Loading runs last, once every editor exists. Its setText calls fire textChanged and enable
    // Connect, but prepareForInput on show then sets the button from the connection's state.
    widgets::guarded([this] { loadSettings(); }, this);
}

Tconnect_f::~Tconnect_f() = default;

void Tconnect_f::loadSettings()
{
    // The path is recorded before loading, so configFile() names it even when the file does not
    // exist.
    configFile_ = settings::configFilePath();
    // one read of the file; the store first for the password, then an old INI key
    const settings::LoadedSettings loaded = settings::loadConnectionSettings(configFile_);
    // A missing or unreadable file leaves the starting values in place; any problem text is still
    // shown, after the keychain note is updated.
    if (!QFileInfo::exists(configFile_) || loaded.unreadable) {
        updateKeychainNote();
        if (!loaded.problem.isEmpty())
            widgets::showErrorBox(loaded.problem, this);
        return;
    }
    serverEdit_->setText(loaded.values.server);
    databaseEdit_->setText(loaded.values.database);
    userNameEdit_->setText(loaded.values.userName);
    passwordEdit_->setText(loaded.values.password);
    portEdit_->setText(loaded.values.port);
    tlsBox_->setChecked(loaded.values.tls);
    // The CA path is shown with native separators and turned back with fromNativeSeparators
    // wherever it is read.
    tlsCaEdit_->setText(QDir::toNativeSeparators(loaded.values.tlsCaFile));
    updateKeychainNote();
    if (!loaded.problem.isEmpty())
        widgets::showErrorBox(loaded.problem, this);
}

void Tconnect_f::prepareForInput()
{
    // Runs on every show, so Connect reflects whether the connection is open at that moment.
    connectButton_->setEnabled(!connection_.isOpen());
    serverEdit_->setFocus();
}

QString Tconnect_f::checkedTlsCaFile() const
{
    // Without TLS the editor's text is not looked at at all, even if it names a file.
    if (!tlsBox_->isChecked())
        return QString();
    // Surrounding spaces are dropped before the empty and usability checks.
    const QString file = QDir::fromNativeSeparators(tlsCaEdit_->text().trimmed());
    if (file.isEmpty())
        throw std::runtime_error("กรุณาเลือกไฟล์ CA: ไฟล์ใบรับรองของผู้ออกใบรับรองที่ใช้ตรวจใบรับรองของเครื่องแม่ข่าย");
    if (const QString reason = db::Connection::tlsCaFileProblem(file); !reason.isEmpty())
        throw std::runtime_error(
            QStringLiteral("ใช้ไฟล์ CA นี้ไม่ได้: %1\n(%2)").arg(QDir::toNativeSeparators(file), reason).toStdString());
    return file;
}

void Tconnect_f::connectWithValues()
{
    // a CA file that cannot be used stops here: the open connection and config.ini stay
    const QString caFile = checkedTlsCaFile();
    // The current connection closes only after the CA check has passed.
    db::Connection& conn = connection_;
    conn.close();

    configFile_ = settings::configFilePath();
    settings::ConnectionSettings values{serverEdit_->text(), databaseEdit_->text(), userNameEdit_->text(),
                                        passwordEdit_->text(), portEdit_->text()};
    values.tls = tlsBox_->isChecked();
    // Unlike caFile, this path is saved even with TLS off, so it is remembered for the next time
    // TLS is turned on.
    values.tlsCaFile = QDir::fromNativeSeparators(tlsCaEdit_->text().trimmed());
    // a failed write stops here with the system's reason: nothing is connected
    settings::saveConnectionSettings(configFile_, values);
    updateKeychainNote();

    conn.setServer(serverEdit_->text());
    conn.setDatabase(databaseEdit_->text());
    conn.setUserName(userNameEdit_->text());
    conn.setPassword(passwordEdit_->text());
    conn.setPort(settings::portNumber(portEdit_->text()));
    // Empty when TLS is off, as checkedTlsCaFile returns.
    conn.setTlsCaFile(caFile);
    conn.open();

    // When open returns without the connection open, the connection is closed again and Connect is
    // offered once more.
    if (conn.isOpen()) {
        connectButton_->setEnabled(false);
        widgets::showMessage(QStringLiteral("เชื่อมต่อสำเร็จ"), this);
        accept();
    } else {
        conn.close();
        connectButton_->setEnabled(true);
        widgets::showMessage(QStringLiteral("ไม่สามารถเชื่อมต่อกับฐานข้อมูล Hosxp_pcu ได้"), this);
    }
}

void Tconnect_f::closeConnection()
{
    connection_.close();
    connectButton_->setEnabled(true);
}

void Tconnect_f::offerConnect()
{
    connectButton_->setEnabled(true);
}

void Tconnect_f::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    widgets::guarded([this] { prepareForInput(); }, this);
}

void Tconnect_f::keyPressEvent(QKeyEvent* e)
{
    // the dialog closes only by its window's close button or by a successful connect
    if (e->key() == Qt::Key_Escape) {
        // Accepted and not passed on, since QDialog's handler would reject the dialog on Escape.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool Tconnect_f::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyRelease && (watched == serverEdit_ || watched == databaseEdit_))
        offerConnect();
    // The event is always passed on, so the editor still handles the key normally.
    return QDialog::eventFilter(watched, e);
}

void Tconnect_f::enableTlsCaFile()
{
    tlsCaEdit_->setEnabled(tlsBox_->isChecked());
    tlsCaBrowse_->setEnabled(tlsBox_->isChecked());
}

void Tconnect_f::browseTlsCaFile()
{
    const QString current = QDir::fromNativeSeparators(tlsCaEdit_->text().trimmed());
    // The dialog starts in the home folder when no file is named, otherwise in the named file's
    // folder.
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("เลือกไฟล์ CA ของเครื่องแม่ข่าย"),
                                     current.isEmpty() ? QDir::homePath() : QFileInfo(current).absolutePath(),
                                     QStringLiteral("ใบรับรอง (*.pem *.crt *.cer);;ทุกไฟล์ (*)"));
    // A cancelled dialog returns an empty name and leaves the editor unchanged.
    if (!file.isEmpty())
        tlsCaEdit_->setText(QDir::toNativeSeparators(file));
}

void Tconnect_f::updateKeychainNote()
{
    // The note is shown only when the credential store cannot keep passwords past the running
    // program.
    keychainNote_->setVisible(!settings::CredentialStore::instance().persistent());
}
