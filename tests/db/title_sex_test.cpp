#include "catalog/catalog.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/value_text.h"
#include "support/test_db.h"
#include <QMap>
#include <gtest/gtest.h>

namespace {

class TitleSexStatement : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testdb::serverAvailable()) << "test server not running"; }
};

// Runs a report's statement; the rows by a key field, each as the listed fields joined by '|'.
QMap<QString, QString> rowsBy(db::Connection* c, const report::ReportDef& def, const char* key, QStringList fields)
{
    db::Query q(c);
    q.setSql(report::statementText(def.statement));
    q.open();
    QMap<QString, QString> out;
    for (int i = 0; i < q.recordCount(); ++i) {
        QStringList values;
        for (const QString& f : fields)
            values << db::valueText(q.value(i, f));
        const QString k = db::valueText(q.value(i, key));
        EXPECT_FALSE(out.contains(k)) << "listed twice: " << k.toStdString();
        out.insert(k, values.join('|'));
    }
    return out;
}

}   // namespace

// One resident per rule; the cid names it, the expected flags follow (absent: not listed).
TEST_F(TitleSexStatement, PersonRegisterListsResidentsWhoseTitleContradictsTheirSex)
{
    struct Case {
        const char* cid;
        const char* pname;
        const char* sex;
        int discharge;
        const char* type;
        const char* flags;
    };
    const Case cases[] = {
        {"miss-male", "นางสาว", "1", 9, "1", "1|0"},  {"mrs-male", "นาง", "1", 9, "3", "1|0"},
        {"ns-male", "น.ส.", "1", 9, "1", "1|0"},      {"girl-male", "ด.ญ.", "1", 9, "1", "1|0"},
        {"mr-female", "นาย", "2", 9, "1", "0|1"},     {"boy-female", "ด.ช.", "2", 9, "3", "0|1"},
        {"boy-dot-fem", "ด.ช..", "2", 9, "1", "0|1"}, {"mrs-female", "นาง", "2", 9, "1", nullptr},
        {"mr-male", "นาย", "1", 9, "1", nullptr},     {"girl-female", "ด.ญ.", "2", 9, "1", nullptr},
        {"sex-3", "นาย", "3", 9, "1", nullptr},       {"sex-null", "นาง", nullptr, 9, "1", nullptr},
        {"no-title", nullptr, "1", 9, "1", nullptr},  {"moved", "นาง", "1", 2, "1", nullptr},
        {"type-2", "นาย", "2", 9, "2", nullptr},      {"type-null", "นาย", "2", 9, nullptr, nullptr},
    };
    testdb::ClinicDb clinic;
    int id = 0;
    for (const Case& c : cases) {
        auto lit = [](const char* s) {
            return s ? QStringLiteral("'%1'").arg(QString::fromUtf8(s)) : QStringLiteral("NULL");
        };
        clinic.exec(
            QStringLiteral("INSERT INTO person (person_id, cid, pname, sex, person_discharge_id, house_regist_type_id)"
                           " VALUES (%1, %2, %3, %4, %5, %6)")
                .arg(++id)
                .arg(lit(c.cid), lit(c.pname), lit(c.sex))
                .arg(c.discharge)
                .arg(c.type ? c.type : "NULL"));
    }
    auto conn = clinic.connection();
    const auto got = rowsBy(conn.get(), catalog::builtInReport(QStringLiteral("title-sex-person")), "cid",
                            {"flagesex1", "flagesex2"});
    for (const Case& c : cases) {
        if (c.flags) {
            EXPECT_EQ(got.value(QLatin1String(c.cid)), QLatin1String(c.flags)) << c.cid;
        } else {
            EXPECT_FALSE(got.contains(QLatin1String(c.cid))) << c.cid;
        }
    }
}

TEST_F(TitleSexStatement, ResidentsSharingAnIdentityNumberShowAsOneRow)
{
    testdb::ClinicDb clinic;
    clinic.exec(QStringLiteral(
        "INSERT INTO person (person_id, cid, pname, fname, sex, person_discharge_id, house_regist_type_id) VALUES"
        " (1,'shared','นาง','ก','1',9,1), (2,'shared','นาย','ข','2',9,3),"
        " (3,NULL,'นาง','ค','1',9,1), (4,NULL,'นางสาว','ง','1',9,1),"
        " (5,'alone','นาย','จ','2',9,1)"));
    auto conn = clinic.connection();
    const auto got = rowsBy(conn.get(), catalog::builtInReport(QStringLiteral("title-sex-person")), "cid", {"fname"});
    EXPECT_EQ(got.size(), 3);
    EXPECT_TRUE(got.contains("shared"));
    EXPECT_TRUE(got.contains(QString()));   // every missing identity number in one row
    EXPECT_EQ(got.value("alone"), QStringLiteral("จ"));
}

TEST_F(TitleSexStatement, PatientRegisterSkipsTheDeadAndUnknownDeaths)
{
    testdb::ClinicDb clinic;
    clinic.exec(
        QStringLiteral("INSERT INTO patient (hn, cid, pname, fname, sex, addrpart, moopart, type_area, death) VALUES"
                       " ('1','alive-N','นาง','ก','1','5/1','3','1','N'),"
                       " ('2','alive-empty','นาย','ข','2','7','4','4',''),"   // area type plays no part
                       " ('3','dead','นาง','ค','1','1','1','1','Y'),"
                       " ('4','death-null','นาย','ง','2','1','1','1',NULL),"
                       " ('5','matching','นาย','จ','1','1','1','1','N'),"
                       " ('6','twice','นาย','ฉ','2','1','1','1','N'), ('7','twice','นาย','ฉ','2','1','1','1','N')"));
    auto conn = clinic.connection();
    const auto got = rowsBy(conn.get(), catalog::builtInReport(QStringLiteral("title-sex-patient")), "cid",
                            {"addrpart", "moopart", "flagesex1", "flagesex2"});
    EXPECT_EQ(got.keys(), QStringList({"alive-N", "alive-empty", "twice"}));
    EXPECT_EQ(got.value("alive-N"), QStringLiteral("5/1|3|1|0"));
    EXPECT_EQ(got.value("alive-empty"), QStringLiteral("7|4|0|1"));
}

TEST_F(TitleSexStatement, ShownFieldsAndLookupFieldsComeFromTheStatements)
{
    testdb::ClinicDb clinic;
    auto conn = clinic.connection();
    for (const report::ReportDef& def : {catalog::builtInReport(QStringLiteral("title-sex-person")),
                                         catalog::builtInReport(QStringLiteral("title-sex-patient"))}) {
        db::Query q(conn.get());
        q.setSql(report::statementText(def.statement));
        q.open();
        ASSERT_EQ(def.lookups.size(), 1);
        db::Query sex(conn.get());
        sex.setSql(report::statementText(def.lookups[0].statement));
        sex.open();
        EXPECT_EQ(sex.recordCount(), 2);
        for (const auto& col : def.columns) {
            if (col.rowNumber)
                continue;
            EXPECT_GE(q.fieldIndex(col.field), 0) << def.cliName.toStdString() << " " << col.field.toStdString();
            if (col.lookup) {
                EXPECT_EQ(col.lookup->listSource, def.lookups[0].name);
                EXPECT_GE(sex.fieldIndex(col.lookup->keyField), 0);
                EXPECT_GE(sex.fieldIndex(col.lookup->listField), 0);
            }
        }
    }
}
