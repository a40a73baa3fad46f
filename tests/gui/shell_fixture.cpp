/*
 * Sets up a test harness for the main window. SetUp points MIDRAS_HOME at a fresh temporary
 * folder, clears the credential memory and puts a ProbeForm in place of the audit window. Later
 * calls to standIn, standInFor or bindWindow edit windows_, and startMain hands windows_ to
 * Tindex_f, so these calls must come before startMain. ProbeForm counts how often its show and
 * close handlers run, and it can open a two-row query on the connection it was built with.
 * TearDown destroys the main window before it removes the variable.
 */
#include "shell_fixture.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/settings/credential_store.h"
#include "platform/widgets/working_note.h"
#include "support/main_window_fixture.h"
#include "support/test_db.h"
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

namespace shelltest {

ProbeForm::ProbeForm(db::Connection& connection, const QString& c, bool freeOnClose, bool readsRows,
                     std::function<void(ProbeForm*)> onShow)
    : cls(c), connection_(connection), freeOnClose_(freeOnClose), readsRows_(readsRows), onShow_(std::move(onShow))
{
    setWindowTitle(c);
}

void ProbeForm::FormShow()
{
    // shows and statements are raised before the query opens, so they still count a show handler
    // that fails part way.
    ++shows;
    if (readsRows_) {
        // A new query is made on every run of the show handler. Tests read statements == 1 after a
        // second open as proof that the handler did not run again.
        query = new db::Query(&connection_, this);
        query->setSql(QStringLiteral("select 1 as n union all select 2"));
        ++statements;
        query->open();
    }
    if (onShow_)
        onShow_(this);
}

void ProbeForm::FormClose(CloseAction& action)
{
    // The action is left as the caller passed it and closes stays 0; the opener tests expect such
    // a window to be minimised rather than freed.
    if (!freeOnClose_)
        return;   // a window without a close handler
    ++closes;
    action = CloseAction::Free;
}

void ShellFixture::SetUp()
{
    // ASSERT returns from SetUp, so no later step runs with an invalid path.
    ASSERT_TRUE(home.isValid());
    qputenv("MIDRAS_HOME", home.path().toUtf8());
    settings::CredentialStore::instance().clearMemory();
    windows_ = window_table::builtIn();
    // Every test starts with this probe open, so openProbes() counts it as one window.
    standIn(QStringLiteral("Topdaudit_f"));
}

void ShellFixture::TearDown()
{
    main.reset();
    // The wait comes after the reset so that deletions posted while the main window was destroyed
    // are carried out.
    QTest::qWait(0);   // deferred deletes
    qunsetenv("MIDRAS_HOME");
}

void ShellFixture::standIn(const QString& cls, bool freeOnClose, bool readsRows, std::function<void(ProbeForm*)> onShow)
{
    // The lambda captures by value, so each press builds a new ProbeForm with the same settings.
    bindWindow(cls, [=](db::Connection& c) { return new ProbeForm(c, cls, freeOnClose, readsRows, onShow); });
}

void ShellFixture::standInFor(const window_table::Binding& w)
{
    // standIn first makes sure a binding exists for the class; the loop then copies w's checks and
    // place onto it, putting the probe on w's button.
    standIn(w.className);
    for (window_table::Binding& b : windows_)
        if (b.className == w.className) {
            b.checks = w.checks;
            b.place = w.place;
        }
}

void ShellFixture::bindWindow(const QString& cls, window_table::Factory make)
{
    // in place of the program's window of that class, on its button; else opened by name only
    for (window_table::Binding& w : windows_)
        if (w.className == cls) {
            w.make = make;
            return;
        }
    // A new class gets empty checks and place.
    windows_.append({cls, {}, {}, make});
}

Tindex_f* ShellFixture::startMain(bool keepTimer)
{
    // Uses the catalogue set by useChecks, or the built-in one when none was set.
    main = std::make_unique<Tindex_f>(widgets::statementWaiter(), checks_ ? *checks_ : catalog::builtIn(), windows_);
    if (keepTimer)
        main->show();
    else
        testsupport::showWithoutTimer(*main);
    return main.get();
}

void ShellFixture::requireServer()
{
    if (!testdb::serverAvailable()) {
        // The test is skipped only when this variable is set; otherwise a missing server fails it.
        if (qEnvironmentVariableIsSet("MIDRAS_TEST_ALLOW_NO_SERVER"))
            GTEST_SKIP() << "no test server";
        FAIL() << "the test server does not answer on " << testdb::host().toStdString() << ":" << testdb::port();
    }
}

testdb::ClinicDb& ShellFixture::clinicDb()
{
    if (!clinicDb_)
        clinicDb_ = std::make_unique<testdb::ClinicDb>(/*withCodes=*/false);
    return *clinicDb_;
}

void ShellFixture::useTestServer(db::Connection& c)
{
    clinicDb().configure(c);
}

void ShellFixture::useAdmin(db::Connection& c)
{
    c.setServer(testdb::host());
    c.setPort(testdb::port());
    c.setUserName(testdb::adminUser());
    c.setPassword(QString());
    c.setDatabase(QStringLiteral("mysql"));
}

QString ShellFixture::configText() const
{
    QFile f(home.filePath(QStringLiteral("config.ini")));
    // A missing file gives a marker text, not an empty string, so failing comparisons show why.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file>");
    return QString::fromUtf8(f.readAll());
}

void ShellFixture::writeConfig(const QByteArray& text) const
{
    QFile f(home.filePath(QStringLiteral("config.ini")));
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

QList<ProbeForm*> ShellFixture::openProbes() const
{
    return testsupport::mdiForms<ProbeForm>(*main);
}

}   // namespace shelltest
