#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace db {
class Connection;
}

// The connection dialog: the five parameters of the clinic database and whether the session
// is encrypted (TLS, with the CA file the server's certificate must verify against), kept in
// config.ini (the password in the credential store), and the connect / disconnect buttons of
// the connection it is given.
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
    // The CA file's editor and button are for an encrypted connection only.
    void enableTlsCaFile();
    void browseTlsCaFile();
    // The CA file the connection is given: empty without TLS. Throws with a Thai message when
    // TLS is asked for and the file is not named or cannot be used.
    QString checkedTlsCaFile() const;

    db::Connection& connection_;
    QString configFile_;
    QLineEdit* serverEdit_;
    QLineEdit* databaseEdit_;
    QLineEdit* userNameEdit_;
    QLineEdit* passwordEdit_;
    QLineEdit* portEdit_;
    QCheckBox* tlsBox_;
    QLineEdit* tlsCaEdit_;
    QPushButton* tlsCaBrowse_;
    QPushButton* connectButton_;
    // One line, shown when passwords are kept for the running program only.
    QLabel* keychainNote_;
};
