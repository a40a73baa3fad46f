#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;
namespace db {
class Connection;
}
namespace widgets {
class CaptionBar;
}

// The connection dialog: the five parameters of the clinic database, kept in config.ini
// (the password in the credential store), and the connect / disconnect buttons of the
// connection it is given.
class Tconnect_f : public QDialog {
    Q_OBJECT
public:
    explicit Tconnect_f(db::Connection& connection, QWidget* parent = nullptr);
    ~Tconnect_f() override;

    QString file_config;

    widgets::CaptionBar* JvNavPanelHeader1;
    QFrame* Panel1;
    QLineEdit* server;
    QLineEdit* database;
    QLineEdit* username;
    QLineEdit* password;
    QLabel* cxLabel1;
    QLabel* cxLabel2;
    QLabel* cxLabel3;
    QLabel* cxLabel4;
    QLineEdit* port;
    QLabel* cxLabel5;
    QPushButton* Button1;
    QPushButton* Button2;
    // One line, shown when passwords are kept for the running program only.
    QLabel* keychainNote;

public slots:
    void FormCreate();
    void FormShow();
    void Button1Click();
    void Button2Click();
    void serverKeyUp();
    void databaseKeyUp();
    void usernamePropertiesChange();
    void passwordPropertiesChange();
    void portPropertiesChange();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void updateKeychainNote();

    db::Connection& connection_;
};
