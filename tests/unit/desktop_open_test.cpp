// Handing an exported file to the desktop: xdg-open's answer decides whether the user is told
// that no program took it; and the file names a caption gives.
#include "platform/gridtools/exported.h"
#include "platform/print/grid_printer.h"
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The environment xdg-open reads, set for one test and given back after it.
class DesktopEnvironment {
public:
    void set(const char* name, const QByteArray& value)
    {
        kept_ << qMakePair(QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        wasSet_ << qEnvironmentVariableIsSet(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~DesktopEnvironment()
    {
        for (qsizetype i = kept_.size() - 1; i >= 0; --i) {
            if (wasSet_[i])
                qputenv(kept_[i].first.constData(), kept_[i].second);
            else
                qunsetenv(kept_[i].first.constData());
        }
    }

private:
    QList<QPair<QByteArray, QByteArray>> kept_;
    QList<bool> wasSet_;
};

// A plain desktop (no desktop environment) that knows one program, for text files only: it
// writes the name it was given into `marker`.
TEST(DesktopOpen, ANoProgramAnswerReachesTheUserAndAProgramFoundDoesNot)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        GTEST_SKIP() << "xdg-open is not installed: the desktop's own call answers";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("data/applications")) && root.mkpath(QStringLiteral("config"))
                && root.mkpath(QStringLiteral("none")) && root.mkpath(QStringLiteral("exports")));
    const QString marker = root.filePath(QStringLiteral("marker"));
    QFile viewer(root.filePath(QStringLiteral("viewer")));
    ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
    viewer.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(marker).toUtf8());
    viewer.close();
    viewer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile desktop(root.filePath(QStringLiteral("data/applications/test-viewer.desktop")));
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=viewer\nExec=%1 %f\nMimeType=text/plain;\n")
                      .arg(viewer.fileName())
                      .toUtf8());
    desktop.close();
    QFile defaults(root.filePath(QStringLiteral("config/mimeapps.list")));
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write("[Default Applications]\ntext/plain=test-viewer.desktop\n");
    defaults.close();

    DesktopEnvironment env;
    env.set("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toUtf8());
    env.set("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
    env.set("XDG_DATA_DIRS", root.filePath(QStringLiteral("none")).toUtf8());
    env.set("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("none")).toUtf8());
    env.set("HOME", dir.path().toUtf8());
    // no desktop environment, a display to look up programs for, and no web browser to fall back on
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "MATE_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY"})
        env.set(name, QByteArray());
    env.set("DISPLAY", ":0");
    env.set("BROWSER", "/bin/false");

    const QString sheet = root.filePath(QStringLiteral("exports/list.txt"));
    QFile text(sheet);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("a\tb\n");
    text.close();

    // the folder: no program for it, and the user is told
    bool folderRefused = false;
    gridtools::openOnDesktop(root.filePath(QStringLiteral("exports")), [&] { folderRefused = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return folderRefused; }, 60000));

    // the text file: the viewer takes it, and nothing is said
    bool fileRefused = false;
    gridtools::openOnDesktop(sheet, [&] { fileRefused = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker) && QFile(marker).size() > 0; }, 60000));
    QFile got(marker);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(got.readAll()).trimmed(), sheet);
    EXPECT_FALSE(fileRefused);
}

TEST(ExportNames, ACaptionGivesAFileNameWithoutStrayBlanks)
{
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("OPD Card "), QStringLiteral("OPD Card")},
        {QStringLiteral("การให้บริการทันตกรรม นักเรียน  ป.1"), QStringLiteral("การให้บริการทันตกรรม นักเรียน ป.1")},
        {QStringLiteral("  คำนำหน้าไม่ตรงเพศ \t"), QStringLiteral("คำนำหน้าไม่ตรงเพศ")},
        {QStringLiteral("แนวโน้ม: 0-2 ปี / ฟัน"), QStringLiteral("แนวโน้ม- 0-2 ปี - ฟัน")},
    };
    for (const auto& [caption, name] : cases)
        EXPECT_EQ(print::fileNameOf(caption), name) << caption.toStdString();
}

}   // namespace
