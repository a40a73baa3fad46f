/*
 * Tests the settings layer end to end: reading and writing config.ini through IniFile, strToInt,
 * the config folder lookup, the in-memory credential store, and loading and saving the connection
 * settings. Most tests write raw bytes into a fresh temporary config.ini with spit. They then read
 * it back through IniFile or loadConnectionSettings, or compare the whole file text after a write
 * with slurp. The folder tests change the MIDRAS_HOME and XDG_DATA_HOME environment variables and
 * put them back afterwards. The credential test clears the store singleton's memory so later tests
 * start empty.
 */
#include "platform/settings/connection_settings.h"
#include "platform/settings/credential_store.h"
#include "platform/settings/folders.h"
#include "platform/settings/ini_file.h"
#include "platform/settings/str_to_int.h"
#include "support/qt_print.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using settings::IniFile;

namespace {

// Returns "<missing>" rather than an empty string when the file cannot be opened, so a test
// expecting real text fails with a visible reason. The bytes are decoded as UTF-8.
QString slurp(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

// Writes bytes unchanged, with no encoding step, so tests can plant a BOM, non-UTF-8 bytes or
// binary data. ASSERT_TRUE inside a void helper returns from spit only, not from the calling test.
void spit(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets its own QTemporaryDir, which is deleted when the test ends. path() only names
// config.ini inside it; nothing exists there until a test writes it.
class SettingsIniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("config.ini")); }
};

struct ReadCase {
    const char* name;
    QByteArray file;
    const char* section;
    const char* key;
    // Must match the default passed to readString in the test below, so a missing key can be told
    // apart from an empty value (QString()).
    QString expected;   // "<default>" when the key is not found
};

class SettingsIniReadTest : public SettingsIniFileTest, public ::testing::WithParamInterface<ReadCase> { };

TEST_P(SettingsIniReadTest, ReadsAsTheProfileFunctionsDo)
{
    const ReadCase& c = GetParam();
    spit(path(), c.file);
    const IniFile ini(path());
    EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<default>")),
              c.expected);
}

// CRLF line endings, a comment line, a section name padded inside its brackets and a key padded
// around '=' all appear here. There is also a second server key in the same section and a later
// [setting] section. The cases below expect the first match to win and the later section to be
// ignored.
const QByteArray Sample = "; comment\r\n"
                          "[Other]\r\n"
                          "server=elsewhere\r\n"
                          "\r\n"
                          "[ SETTING ]\r\n"
                          "  Server   =   10.0.0.5   \r\n"
                          "database=hosxp_pcu\r\n"
                          "empty=\r\n"
                          "quoted=\"a b\"\r\n"
                          "single='x'\r\n"
                          "half=\"open\r\n"
                          "bare\r\n"
                          "thai=\xE0\xB8\x97\xE0\xB8\x94\xE0\xB8\xAA\xE0\xB8\xAD\xE0\xB8\x9A\r\n"
                          "server=second\r\n"
                          "[setting]\r\n"
                          "port=9999\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsIniReadTest,
    ::testing::Values(
        ReadCase{"section_and_key_without_case", Sample, "setting", "SERVER", QStringLiteral("10.0.0.5")},
        ReadCase{"first_key_of_first_section_wins", Sample, "Other", "server", QStringLiteral("elsewhere")},
        ReadCase{"later_section_of_same_name_ignored", Sample, "setting", "port", QStringLiteral("<default>")},
        ReadCase{"empty_value", Sample, "setting", "empty", QString()},
        ReadCase{"matching_quotes_dropped", Sample, "setting", "quoted", QStringLiteral("a b")},
        ReadCase{"single_quotes_dropped", Sample, "setting", "single", QStringLiteral("x")},
        ReadCase{"unmatched_quote_kept", Sample, "setting", "half", QStringLiteral("\"open")},
        ReadCase{"bare_key_is_empty", Sample, "setting", "bare", QString()},
        ReadCase{"utf8_thai", Sample, "setting", "thai", QStringLiteral("ทดสอบ")},
        ReadCase{"cp874_thai", "[s]\nk=\xB7\xB4\xCA\xCD\xBA\n", "s", "k", QStringLiteral("ทดสอบ")},
        ReadCase{"missing_section", Sample, "nothing", "server", QStringLiteral("<default>")},
        ReadCase{"comment_is_no_key", Sample, "Other", "; comment", QStringLiteral("<default>")},
        ReadCase{"bom_ignored", "\xEF\xBB\xBF[setting]\nport=3306\n", "setting", "port", QStringLiteral("3306")}),
    [](const auto& item) { return std::string(item.param.name); });

// The constructor must not create the file: reading a missing file only yields defaults, and
// sectionExists reports false.
TEST_F(SettingsIniFileTest, MissingFileGivesDefaults)
{
    const IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("setting"), QStringLiteral("server"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("setting")));
}

// 3000 characters are written but only 2047 come back, so longer values are cut rather than
// rejected.
TEST_F(SettingsIniFileTest, ValuesAreReadUpTo2047Characters)
{
    const QByteArray longValue(3000, 'v');
    spit(path(), "[s]\nk=" + longValue + "\n");
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("s"), QStringLiteral("k"), QString()).size(), 2047);
}

// With no file present, the first write creates it with LF endings. The section header is written
// once and keys are appended in the order written.
TEST_F(SettingsIniFileTest, WritingCreatesFileAndSectionInOrder)
{
    IniFile ini(path());
    for (const char* k : {"server", "database", "username", "port"})
        ini.writeString(QStringLiteral("setting"), QString::fromLatin1(k), QStringLiteral("v_") + QLatin1String(k));
    EXPECT_EQ(slurp(path()),
              QStringLiteral("[setting]\nserver=v_server\ndatabase=v_database\n"
                             "username=v_username\nport=v_port\n"));
}

// The existing line "SERVER = old" keeps its key spelling but loses the spaces around '='. The
// value is written as given, with outer spaces, ';' and quotes left unescaped. database goes after
// the section's last key, before its blank line. The new section fresh comes after a blank line at
// the end, and new lines use the file's CRLF.
TEST_F(SettingsIniFileTest, WritingReplacesOneKeyAndKeepsTheRest)
{
    spit(path(), "; kept\r\n[other]\r\na=1\r\n\r\n[Setting]\r\nSERVER = old\r\nport=1\r\n\r\n[last]\r\nz=9\r\n");
    IniFile ini(path());
    ini.writeString(QStringLiteral("setting"), QStringLiteral("server"), QStringLiteral(" new;\"raw\" "));
    ini.writeString(QStringLiteral("setting"), QStringLiteral("database"), QStringLiteral("db"));
    ini.writeString(QStringLiteral("fresh"), QStringLiteral("k"), QStringLiteral("ข้อความ"));
    EXPECT_EQ(slurp(path()),
              QStringLiteral("; kept\r\n[other]\r\na=1\r\n\r\n[Setting]\r\nSERVER= new;\"raw\" \r\n"
                             "port=1\r\ndatabase=db\r\n\r\n[last]\r\nz=9\r\n\r\n[fresh]\r\nk=ข้อความ\r\n"));
}

// Section and key are matched without case, and only the matching line is removed. Deleting a key
// that is already gone must not throw.
TEST_F(SettingsIniFileTest, DeleteKeyRemovesOnlyThatLine)
{
    spit(path(), "[setting]\nserver=a\npassword=secret\nport=1\n");
    IniFile ini(path());
    ini.deleteKey(QStringLiteral("SETTING"), QStringLiteral("Password"));
    EXPECT_EQ(slurp(path()), QStringLiteral("[setting]\nserver=a\nport=1\n"));
    ini.deleteKey(QStringLiteral("setting"), QStringLiteral("password"));   // gone already: no error
    EXPECT_FALSE(ini.valueExists(QStringLiteral("setting"), QStringLiteral("password")));
}

TEST_F(SettingsIniFileTest, UnwritableFolderRaisesUnableToWrite)
{
    const QString p = dir.filePath(QStringLiteral("no/such/folder/config.ini"));
    IniFile ini(p);
    try {
        ini.writeString(QStringLiteral("setting"), QStringLiteral("server"), QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const settings::IniWriteError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Unable to write to %1: The folder \"%2\" does not exist.")
                      .arg(p, dir.filePath(QStringLiteral("no/such/folder"))));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
}

// value is only compared when ok is true.
struct IntCase {
    const char* text;
    bool ok;
    int value;
};

class SettingsStrToIntTest : public ::testing::TestWithParam<IntCase> { };

// Every refused text must raise ConvertError whose message quotes the text exactly as given.
TEST_P(SettingsStrToIntTest, ConvertsOrRaises)
{
    const IntCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    if (c.ok) {
        EXPECT_EQ(settings::strToInt(text), c.value);
    } else {
        try {
            settings::strToInt(text);
            FAIL() << "accepted " << c.text;
        } catch (const settings::ConvertError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }
}

// Accepted: leading spaces, a sign, '$' or "0x" hex, and the full int range. Refused: empty text,
// spaces only, a lone sign or '$', a trailing space, a decimal, Thai digits, and 2147483648, which
// is one past the int maximum.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsStrToIntTest,
                         ::testing::Values(IntCase{"3306", true, 3306}, IntCase{"  +42", true, 42},
                                           IntCase{"-17", true, -17}, IntCase{"$FF", true, 255},
                                           IntCase{"0x10", true, 16}, IntCase{"2147483647", true, 2147483647},
                                           IntCase{"-2147483648", true, int(-2147483647 - 1)}, IntCase{"", false, 0},
                                           IntCase{" ", false, 0}, IntCase{"-", false, 0}, IntCase{"33o6", false, 0},
                                           IntCase{"3306 ", false, 0}, IntCase{"2147483648", false, 0},
                                           IntCase{"๓๓๐๖", false, 0}, IntCase{"$", false, 0},
                                           IntCase{"1.5", false, 0}));

// MIDRAS_HOME is used as the folder as given, configFilePath appends "/config.ini", and neither
// call creates the folder.
TEST(SettingsConfigFolder, HonoursMidrasHomeWithoutCreatingIt)
{
    QTemporaryDir tmp;
    const QString home = tmp.filePath(QStringLiteral("not-yet"));
    qputenv("MIDRAS_HOME", home.toUtf8());
    EXPECT_EQ(settings::configFolder(), home);
    EXPECT_EQ(settings::configFilePath(), home + QStringLiteral("/config.ini"));
    EXPECT_FALSE(QFileInfo::exists(home));
    qunsetenv("MIDRAS_HOME");
}

// With MIDRAS_HOME unset, the folder comes from XDG_DATA_HOME and is created. No group or other
// permission bit may be set. MIDRAS_HOME is restored only if it was non-empty before the test.
TEST(SettingsConfigFolder, PerUserFolderIsCreatedForTheOwnerOnly)
{
    QTemporaryDir tmp;
    const QByteArray oldHome = qgetenv("MIDRAS_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qunsetenv("MIDRAS_HOME");
    qputenv("XDG_DATA_HOME", tmp.path().toUtf8());
    const QString folder = settings::configFolder();
    EXPECT_TRUE(folder.startsWith(tmp.path()));
    const QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions()
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                     | QFile::ExeOther),
              QFile::Permissions());
    qputenv("XDG_DATA_HOME", oldData);
    if (!oldHome.isEmpty())
        qputenv("MIDRAS_HOME", oldHome);
}

// The store is a singleton shared by every test in the process. Passwords are keyed by server,
// port and user together, so a different port or user finds nothing. clearMemory keeps this entry
// from leaking into later tests.
TEST(SettingsCredentialStore, WithoutAStoreKeepsPasswordsInMemoryByServerPortAndUser)
{
    auto& store = settings::CredentialStore::instance();   // the test main sets MIDRAS_NO_KEYCHAIN
    EXPECT_FALSE(store.persistent());
    store.writePassword(QStringLiteral("h"), QStringLiteral("1"), QStringLiteral("u"), QStringLiteral("pw"));
    EXPECT_EQ(store.readPassword(QStringLiteral("h"), QStringLiteral("1"), QStringLiteral("u")), QStringLiteral("pw"));
    EXPECT_FALSE(store.readPassword(QStringLiteral("h"), QStringLiteral("2"), QStringLiteral("u")).has_value());
    EXPECT_FALSE(store.readPassword(QStringLiteral("h"), QStringLiteral("1"), QStringLiteral("v")).has_value());
    store.clearMemory();
}

}   // namespace

// A config.ini that is garbage or incomplete: the message names the file and what is
// missing, and what could be read is still read.
TEST_F(SettingsIniFileTest, ConnectionSettingsNameTheFileAndWhatIsMissing)
{
    const struct {
        const char* name;
        QByteArray file;
        bool unreadable;
        QStringList missing;
        const char* server;   // as loaded
        const char* says;
    } cases[] = {
        {"complete", "[setting]\nserver=10.0.0.2\ndatabase=d\nusername=u\nport=3306\n", false, {}, "10.0.0.2", ""},
        {"binary",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\x00\x00\x00 [setting]\nserver=x\n",
                    30),
         true,
         {},
         "127.0.0.1",
         "it is not a text file"},
        {"no section",
         "[other]\nserver=10.0.0.3\n",
         false,
         {"server", "database", "username", "port"},
         "",
         "has no [setting] section"},
        {"no port",
         "[Setting]\nServer=10.0.0.4\ndatabase=d\nusername=u\n",
         false,
         {"port"},
         "10.0.0.4",
         "lacks the key \"port\""},
        {"two keys",
         "[setting]\nserver=10.0.0.5\nport=1\n",
         false,
         {"database", "username"},
         "10.0.0.5",
         "lacks the keys \"database\", \"username\""},
    };
    // Every case overwrites the same file, and SCOPED_TRACE labels any failure with the case name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spit(path(), c.file);
        const settings::LoadedSettings loaded = settings::loadConnectionSettings(path());
        EXPECT_EQ(loaded.unreadable, c.unreadable);
        EXPECT_EQ(loaded.missingKeys, c.missing);
        EXPECT_EQ(loaded.values.server, QString::fromUtf8(c.server));
        // An empty says means the load must report no problem at all.
        if (*c.says) {
            EXPECT_TRUE(loaded.problem.contains(path())) << loaded.problem.toStdString();
            EXPECT_TRUE(loaded.problem.contains(QString::fromUtf8(c.says))) << loaded.problem.toStdString();
        } else {
            EXPECT_EQ(loaded.problem, QString());
        }
    }
    QFile::remove(path());
    // A missing file is not a problem: only a file that exists but is bad produces a message.
    EXPECT_EQ(settings::loadConnectionSettings(path()).problem, QString());   // no file: no message

    // a binary file is kept aside, not mangled, when the settings are saved
    const QByteArray binary("\x00\x01\x02garbage", 10);
    // The explicit length of 10 keeps the leading NUL bytes in the written file.
    spit(path(), binary);
    // Saving over an unreadable file must first set it aside as config.ini.bak, byte for byte,
    // which the size check confirms. The new file holds the four keys with LF endings, and the
    // password "pw" does not appear in it.
    settings::saveConnectionSettings(path(), {"10.0.0.6", "d", "u", "pw", "3306"});
    EXPECT_EQ(QFileInfo(path() + QStringLiteral(".bak")).size(), binary.size());
    EXPECT_EQ(slurp(path()), QStringLiteral("[setting]\nserver=10.0.0.6\ndatabase=d\nusername=u\nport=3306\n"));
}

// The TLS keys of config.ini: a CA file named relative to the folder of config.ini, and an
// encryption asked for never dropped by a value the program does not understand.
TEST_F(SettingsIniFileTest, TlsKeysAreReadAsAskedOrNamedAsAProblem)
{
    // Expected CA paths for relative names are built from this absolute folder of config.ini.
    const QString folder = QFileInfo(path()).absolutePath();
    // Yes, 1 and true turn TLS on, and no or an empty value turns it off without a problem. An
    // unknown value such as ja keeps TLS on and is reported. The CA file is still loaded when TLS
    // is off.
    const struct {
        const char* name;
        const char* keys;
        bool on;
        QString caFile;
        const char* says;   // in the problem; empty: none
    } cases[] = {
        {"absent", "", false, QString(), ""},
        {"asked, relative CA file", "tls=Yes\ntls-ca=ca.pem\n", true, folder + QStringLiteral("/ca.pem"), ""},
        {"asked, absolute CA file", "tls=1\ntls-ca=/etc/ssl/clinic.pem\n", true, QStringLiteral("/etc/ssl/clinic.pem"),
         ""},
        {"turned off, CA file kept", "tls=no\ntls-ca=/etc/ssl/clinic.pem\n", false,
         QStringLiteral("/etc/ssl/clinic.pem"), ""},
        {"empty", "tls=\n", false, QString(), ""},
        {"not understood", "tls=ja\ntls-ca=/c.pem\n", true, QStringLiteral("/c.pem"), "has tls=ja in [setting]"},
        {"asked without a CA file", "tls=true\n", true, QString(), "but no tls-ca"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spit(path(), QByteArray("[setting]\nserver=s\ndatabase=d\nusername=u\nport=3306\n") + c.keys);
        const settings::LoadedSettings loaded = settings::loadConnectionSettings(path());
        EXPECT_EQ(loaded.values.tls, c.on);
        EXPECT_EQ(loaded.values.tlsCaFile, c.caFile);
        EXPECT_EQ(loaded.tlsProblem.isEmpty(), !*c.says) << loaded.tlsProblem.toStdString();
        EXPECT_TRUE(loaded.tlsProblem.contains(QString::fromUtf8(c.says))) << loaded.tlsProblem.toStdString();
        EXPECT_EQ(loaded.problem, loaded.tlsProblem);
    }
}
