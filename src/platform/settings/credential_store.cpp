/*
 * Keeps passwords in an in-memory hash under the key "user@server:port" and, when built with the
 * keychain library and `persistent_` is still true, also in the system store under the service
 * "midras". Every store call goes through runJob, which waits in a local event loop for at most
 * two seconds. A timeout, or any error other than a missing entry, turns persistence off for the
 * rest of the run. Reads look in memory first and writes go to memory first, so a password written
 * during this run is found again even without a store.
 */
#include "platform/settings/credential_store.h"
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>

#ifdef MIDRAS_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace settings {

namespace {
constexpr int StoreTimeoutMs = 2000;
const QString Service = QStringLiteral("midras");

#ifdef MIDRAS_HAVE_KEYCHAIN
// Runs a job and waits for it; false when it did not finish in time. A finished job is the
// caller's to delete; one that did not finish deletes itself when it ends.
bool runJob(QKeychain::Job* job)
{
    // Notices a job deleted while the loop runs, so the timeout path never touches a freed object.
    QPointer<QKeychain::Job> guard(job);
    // A finished job must stay alive so that its error() and textData() can still be read.
    job->setAutoDelete(false);
    QEventLoop loop;
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(StoreTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // The job can finish inside start(); the loop is then skipped.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // On a timeout the loop's connection is cut before the loop leaves the stack, and the job is
    // left to delete itself.
    if (!done && guard) {
        guard->disconnect(&loop);
        guard->setAutoDelete(true);
    }
    return done;
}
#endif
}   // namespace

CredentialStore& CredentialStore::instance()
{
    static CredentialStore store;
    return store;
}

CredentialStore::CredentialStore()
{
#ifdef MIDRAS_HAVE_KEYCHAIN
    // Only the exact value "1" turns the store off.
    persistent_ = qEnvironmentVariable("MIDRAS_NO_KEYCHAIN") != QLatin1String("1");
#endif
}

bool CredentialStore::persistent()
{
    if (!probed_) {
        probed_ = true;
        // A look-up of the key "-@-:-". Any failure it meets clears `persistent_`.
        readPassword(QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));
    }
    return persistent_;
}

QString CredentialStore::keyOf(const QString& server, const QString& port, const QString& user)
{
    // Only the port is trimmed: user "admin", server "db" and port " 3306 " give "admin@db:3306".
    return QStringLiteral("%1@%2:%3").arg(user, server, port.trimmed());
}

std::optional<QString> CredentialStore::readPassword(const QString& server, const QString& port, const QString& user)
{
    const QString key = keyOf(server, port, user);
    if (const auto it = memory_.constFind(key); it != memory_.constEnd())
        return *it;
#ifdef MIDRAS_HAVE_KEYCHAIN
    if (persistent_) {
        probed_ = true;
        auto* job = new QKeychain::ReadPasswordJob(Service);
        job->setKey(key);
        // A timed-out job is not owned here: it deletes itself once it ends.
        if (!runJob(job)) {
            persistent_ = false;
            return std::nullopt;
        }
        std::unique_ptr<QKeychain::ReadPasswordJob, void (*)(QObject*)> owned(job,
                                                                              [](QObject* o) { o->deleteLater(); });
        if (job->error() == QKeychain::NoError)
            return job->textData();
        // A key that is simply absent keeps the store in use.
        if (job->error() != QKeychain::EntryNotFound)
            persistent_ = false;
    }
#endif
    return std::nullopt;
}

void CredentialStore::writePassword(const QString& server, const QString& port, const QString& user,
                                    const QString& password)
{
    const QString key = keyOf(server, port, user);
    memory_.insert(key, password);
#ifdef MIDRAS_HAVE_KEYCHAIN
    if (persistent_) {
        probed_ = true;
        auto* job = new QKeychain::WritePasswordJob(Service);
        job->setKey(key);
        job->setTextData(password);
        if (!runJob(job)) {
            persistent_ = false;
            return;
        }
        if (job->error() != QKeychain::NoError)
            persistent_ = false;
        job->deleteLater();
    }
#endif
}

}   // namespace settings
