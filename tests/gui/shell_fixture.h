#pragma once
#include "checks/window_table.h"
#include "platform/widgets/form.h"
#include "shell/index_u.h"
#include "support/qt_print.h"
#include "support/test_db.h"
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace db {
class Connection;
class Query;
}   // namespace db

namespace shelltest {

// A report window for the shell's tests: counts its show and close handlers and, when asked,
// reads two rows on the shared connection in its show handler.
class ProbeForm : public widgets::Form {
    Q_OBJECT
public:
    ProbeForm(db::Connection& connection, const QString& cls, bool freeOnClose, bool readsRows,
              std::function<void(ProbeForm*)> onShow);

    const QString cls;
    int shows = 0;
    int closes = 0;
    int statements = 0;
    db::Query* query = nullptr;

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    db::Connection& connection_;
    bool freeOnClose_;
    bool readsRows_;
    std::function<void(ProbeForm*)> onShow_;
};

// Each test gets its own config folder (MIDRAS_HOME), an empty password memory, a stand-in
// for the audit window, and its window registrations undone afterwards.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void standIn(const QString& cls, bool freeOnClose = true, bool readsRows = false,
                 std::function<void(ProbeForm*)> onShow = {});
    // The window of class `cls` built by `make`, in place of the program's own of that class.
    void bindWindow(const QString& cls, window_table::Factory make);
    // A stand-in for the window `w` (a plain one among them), on its button.
    void standInFor(const window_table::Binding& w);
    // A shown main window; its start-up timer stopped unless asked to keep it.
    Tindex_f* startMain(bool keepTimer = false);
    // The checks the next startMain() builds the main window with (the program's own by default).
    void useChecks(catalog::Catalog checks) { checks_ = std::move(checks); }
    // Fails the test unless the test server answers.
    void requireServer();
    // An empty clinic database of this test with its own account (made on first use), and its
    // parameters on a connection, as a clinic's account logs in.
    testdb::ClinicDb& clinicDb();
    void useTestServer(db::Connection& c);
    // The test server's admin account, for what a database administrator does.
    void useAdmin(db::Connection& c);
    QString configText() const;
    void writeConfig(const QByteArray& text) const;
    QList<ProbeForm*> openProbes() const;

    QTemporaryDir home;
    std::unique_ptr<Tindex_f> main;

private:
    // the windows the main window opens: the program's, with the stand-ins in place
    QList<window_table::Binding> windows_;
    std::unique_ptr<testdb::ClinicDb> clinicDb_;
    std::optional<catalog::Catalog> checks_;
};

}   // namespace shelltest
