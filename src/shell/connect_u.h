#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
namespace db {
class Connection;
}

// The connection dialog: the five parameters of the clinic database, kept in config.ini
// (the password in the credential store), and the connect / disconnect buttons of the
// connection it is given.
class Tconnect_f : public QDialog {
    Q_OBJECT
public:
    explicit Tconnect_f(db::Connection& connection, QWidget* parent = nullptr);
    ~Tconnect_f() override;

    // The config.ini the dialog read its values from, or last wrote them to.
    const QString& configFile() const { return configFile_; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Fills the editors from config.ini and the credential store.
    void loadSettings();
    // Connect is offered only while not connected; the cursor starts at the server.
    void prepareForInput();
    // Writes the values, then connects with them.
    void connectWithValues();
    void closeConnection();
    // Any change of a value offers Connect again.
    void offerConnect();
    void updateKeychainNote();

    db::Connection& connection_;
    QString configFile_;
    QLineEdit* serverEdit_;
    QLineEdit* databaseEdit_;
    QLineEdit* userNameEdit_;
    QLineEdit* passwordEdit_;
    QLineEdit* portEdit_;
    QPushButton* connectButton_;
    // One line, shown when passwords are kept for the running program only.
    QLabel* keychainNote_;
};
