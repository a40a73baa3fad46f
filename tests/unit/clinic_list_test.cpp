#include "app/summary.h"
#include "support/child_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// "รพ.สต.บ้านหนึ่ง" as TIS-620 bytes, one byte a character
const QByteArray ThaiNameTis620("\xC3\xBE.\xCA\xB5.\xBA\xE9\xD2\xB9\xCB\xB9\xD6\xE8\xA7");
const QString ThaiName = QStringLiteral("รพ.สต.บ้านหนึ่ง");

QByteArray keys(const QByteArray& server)
{
    return "server=" + server + "\nport=3306\ndatabase=hosxp_pcu\nusername=report\npassword-file=/etc/pw\n";
}

QString listFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("clinics.ini"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

}   // namespace

// The whole file is decoded once (UTF-8 with or without a byte-order mark, else TIS-620), the
// section names with it, so every clinic finds its own keys. Names that differ only in case
// are one name to an INI file: the second is an error line naming both.
TEST(ClinicList, EachSectionFindsItsKeysWhateverTheFileIsWrittenIn)
{
    QTemporaryDir dir;
    const QByteArray utf8Name = ThaiName.toUtf8();
    struct Expected {
        QString label;
        QString server;   // empty: the section has a problem
        QString problemPart;
    };
    const struct {
        const char* what;
        QByteArray bytes;
        QList<Expected> clinics;
    } cases[] = {
        {"TIS-620",
         "; \xC3\xD2\xC2\xAA\xD7\xE8\xCD\n[" + ThaiNameTis620 + "]\n" + keys("10.0.0.1") + "[two]\n" + keys("10.0.0.2"),
         {{ThaiName, QStringLiteral("10.0.0.1"), {}}, {QStringLiteral("two"), QStringLiteral("10.0.0.2"), {}}}},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF[" + utf8Name + "]\n" + keys("10.0.0.1"),
         {{ThaiName, QStringLiteral("10.0.0.1"), {}}}},
        // not UTF-8 throughout: read as TIS-620 as a whole, the names as well as the keys
        {"UTF-8 but for one byte in a comment",
         "; old \xFF note\n[" + utf8Name + "]\n" + keys("10.0.0.1"),
         {{QString(), QStringLiteral("10.0.0.1"), {}}}},
        {"names that differ only in case",
         "[ok]\n" + keys("10.0.0.1") + "[OK]\n" + keys("10.0.0.2") + "[ok]\n" + keys("10.0.0.3"),
         {{QStringLiteral("ok"), QStringLiteral("10.0.0.1"), {}},
          {QStringLiteral("OK"), {}, QStringLiteral("[ok] and [OK]")},
          {QStringLiteral("ok"), {}, QStringLiteral("[ok] twice")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<app::Clinic> got = app::readClinics(listFile(dir, c.bytes));
        ASSERT_EQ(got.size(), c.clinics.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            const Expected& want = c.clinics[i];
            if (!want.label.isNull()) {
                EXPECT_EQ(got[i].label, want.label);
            }
            EXPECT_EQ(got[i].server, want.server);
            if (want.server.isEmpty()) {
                EXPECT_TRUE(got[i].problem.contains(want.problemPart)) << got[i].problem.toStdString();
            } else {
                EXPECT_TRUE(got[i].problem.isEmpty()) << got[i].problem.toStdString();
            }
        }
    }
}

// A list that is a named pipe is refused at once, never waited on.
TEST(ClinicList, ANamedPipeIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("clinics.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto outcome = testsupport::runWithin(10, [&] { app::readClinics(pipe); });
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("named pipe"))) << outcome.error.toStdString();
}
