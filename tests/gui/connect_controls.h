/*
 * Gathers the connection dialog's child widgets into one struct so a test can reach each by a
 * typed pointer. Every pointer is looked up by object name once, when the struct is built.
 */
#pragma once
#include "support/find_child.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace shelltest {

// The connection dialog's editors, buttons and note, found by their names.
struct ConnectControls {
    // All lookups run here, so the dialog must already hold its children; connect and disconnect
    // are found under the names Button1 and Button2.
    explicit ConnectControls(const QWidget& dialog)
        : server(testsupport::child<QLineEdit>(&dialog, "server")),
          database(testsupport::child<QLineEdit>(&dialog, "database")),
          username(testsupport::child<QLineEdit>(&dialog, "username")),
          password(testsupport::child<QLineEdit>(&dialog, "password")),
          port(testsupport::child<QLineEdit>(&dialog, "port")), tls(testsupport::child<QCheckBox>(&dialog, "tls")),
          tlsCa(testsupport::child<QLineEdit>(&dialog, "tlsCa")),
          tlsCaBrowse(testsupport::child<QPushButton>(&dialog, "tlsCaBrowse")),
          connectButton(testsupport::child<QPushButton>(&dialog, "Button1")),
          disconnectButton(testsupport::child<QPushButton>(&dialog, "Button2")),
          keychainNote(testsupport::child<QLabel>(&dialog, "keychainNote"))
    { }

    // Pointers into the dialog, not owned by this struct; they are usable only while the dialog
    // lives.
    QLineEdit *server, *database, *username, *password, *port;
    QCheckBox* tls;
    QLineEdit* tlsCa;
    QPushButton* tlsCaBrowse;
    QPushButton *connectButton, *disconnectButton;
    QLabel* keychainNote;
};

}   // namespace shelltest
