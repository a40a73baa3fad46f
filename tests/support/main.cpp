#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The programs a test starts (the command line, the demo generator, this program as another
// user) are built with the sanitizers too, but their reports would end in a pipe a test may
// not read, or behind an exit status it expects anyway. They are written into a folder of
// this run instead, and a report found there fails the test that was running.
class ChildReports : public ::testing::EmptyTestEventListener {
public:
    ChildReports()
    {
        dir_.setAutoRemove(true);
        // the run as "nobody" writes here too
        QFile::setPermissions(dir_.path(), QFileDevice::Permissions(0x7777));
        const QByteArray logPath = ":log_path=" + QFile::encodeName(dir_.filePath(QStringLiteral("report")));
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            qputenv(name, qgetenv(name) + logPath);
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QDir dir(dir_.path());
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            ADD_FAILURE() << "a program the test started reported (" << name.toStdString() << "):\n"
                          << text.toStdString();
            f.remove();
        }
    }

private:
    QTemporaryDir dir_;
};
#endif

}   // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never touch a real keyring, except the password-store tests, registered with
    // MIDRAS_NO_KEYCHAIN=0 to meet the private one that scripts/test starts.
    if (qEnvironmentVariable("MIDRAS_NO_KEYCHAIN") != QLatin1String("0"))
        qputenv("MIDRAS_NO_KEYCHAIN", "1");
    ::testing::InitGoogleTest(&argc, argv);
#if defined(__SANITIZE_ADDRESS__)
    ::testing::UnitTest::GetInstance()->listeners().Append(new ChildReports);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("midras"));
    return RUN_ALL_TESTS();
}
