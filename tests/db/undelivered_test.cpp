#include "catalog/catalog.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/value_text.h"
#include "support/test_db.h"
#include <QDate>
#include <gtest/gtest.h>

namespace {

struct Row {
    QString cid;
    QString status;
    QString place;
    bool operator==(const Row&) const = default;
};
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.cid.toStdString() << "|" << r.status.toStdString() << "|" << r.place.toStdString();
}

// The statement has no order: compare sorted.
std::vector<Row> sortedRows(db::Query& q)
{
    std::vector<Row> out;
    for (int i = 0; i < q.recordCount(); ++i)
        out.push_back({q.value(i, "cid").toString(), db::valueText(q.value(i, "labor_status_name")),
                       db::valueText(q.value(i, "name"))});
    std::sort(out.begin(), out.end(),
              [](const Row& a, const Row& b) { return std::tie(a.cid, a.place) < std::tie(b.cid, b.place); });
    return out;
}

class Undelivered : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
        clinic.exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, person_discharge_id, "
                                   "house_regist_type_id, death) VALUES"
                                   " (1, 'a-listed', 'นาง', 'หนึ่ง', 'ทดสอบ', 9, 1, 'N'),"
                                   " (2, 'b-discharged', 'นาง', 'สอง', 'ทดสอบ', 9, 1, 'N'),"
                                   " (3, 'c-disch-null', 'นาง', 'สาม', 'ทดสอบ', 9, 1, 'N'),"
                                   " (4, 'd-no-date', 'นาง', 'สี่', 'ทดสอบ', 9, 1, 'N'),"
                                   " (5, 'e-status-2', 'นาง', 'ห้า', 'ทดสอบ', 9, 1, 'N'),"
                                   " (6, 'f-twice', 'นาง', 'หก', 'ทดสอบ', 9, 1, 'N'),"
                                   " (7, 'g-no-place', 'นาง', 'เจ็ด', 'ทดสอบ', 9, 1, 'N'),"
                                   " (8, 'h-nonresident', 'นาง', 'แปด', 'ทดสอบ', 2, 4, 'N'),"
                                   " (9, 'i-status-null', 'นาง', 'เก้า', 'ทดสอบ', 9, 1, 'N')"));
        clinic.exec(QStringLiteral("INSERT INTO person_anc (person_id, labor_date, labor_status_id, current_preg_age, "
                                   "labour_hospcode, discharge) VALUES"
                                   " (1, '2017-08-01', 1, 39, '10669', 'N'),"
                                   " (2, '2017-08-02', 1, 38, '10669', 'Y'),"
                                   " (3, '2017-08-03', 1, 38, '10669', NULL),"
                                   " (4, NULL, 1, 20, '10669', 'N'),"
                                   " (5, '2017-08-05', 2, 40, '10669', 'N'),"
                                   " (6, '2016-02-01', 1, 39, '10669', 'N'),"
                                   " (6, '2017-09-01', 1, 37, '10670', ''),"
                                   " (7, '2017-08-07', 1, 39, '99999', 'N'),"
                                   " (8, '2017-08-08', 1, 39, '03754', 'N'),"
                                   " (9, '2017-08-09', NULL, 39, '10669', 'N'),"
                                   " (77, '2017-08-10', 1, 39, '10669', 'N')"));
    }

    std::vector<Row> run()
    {
        auto c = clinic.connection("2017-11-15 10:00:00");
        db::Query q(c.get());
        q.setSql(report::statementText(catalog::builtInReport(QStringLiteral("undelivered")).statement));
        q.open();
        return sortedRows(q);
    }

    testdb::ClinicDb clinic;
};

}   // namespace

TEST_F(Undelivered, ListsDatedStatusOneRecordsNotDischarged)
{
    const QString s = QStringLiteral("ยังไม่คลอด");
    const std::vector<Row> expected{
        {"a-listed", s, QStringLiteral("โรงพยาบาลชุมชนตัวอย่าง")},
        {"f-twice", s, QStringLiteral("โรงพยาบาลจังหวัดตัวอย่าง")},
        {"f-twice", s, QStringLiteral("โรงพยาบาลชุมชนตัวอย่าง")},
        {"g-no-place", s, ""},
        {"h-nonresident", s, QStringLiteral("โรงพยาบาลส่งเสริมสุขภาพตำบลตัวอย่าง")},
    };
    EXPECT_EQ(run(), expected);
}

TEST_F(Undelivered, MissingStatusRowLeavesTheStatusEmpty)
{
    clinic.exec(QStringLiteral("DELETE FROM labor_status WHERE labor_status_id = 1"));
    const auto rows = run();
    ASSERT_EQ(rows.size(), 5u);
    for (const Row& r : rows)
        EXPECT_EQ(r.status, QString()) << r.cid.toStdString();
}

TEST_F(Undelivered, CarriesThePersonColumnsAndTheShownFields)
{
    auto c = clinic.connection();
    db::Query q(c.get());
    const report::ReportDef def = catalog::builtInReport(QStringLiteral("undelivered"));
    q.setSql(report::statementText(def.statement));
    q.open();
    for (const auto& col : def.columns) {
        if (!col.rowNumber) {
            EXPECT_GE(q.fieldIndex(col.field), 0) << col.field.toStdString();
        }
    }
    for (const char* f : {"person_id", "birthdate", "labour_hospcode", "current_preg_age"})
        EXPECT_GE(q.fieldIndex(QString::fromLatin1(f)), 0) << f;
    ASSERT_GT(q.recordCount(), 0);
    const int row = [&] {
        for (int i = 0; i < q.recordCount(); ++i)
            if (q.value(i, "cid").toString() == QStringLiteral("a-listed"))
                return i;
        return -1;
    }();
    ASSERT_GE(row, 0);
    EXPECT_EQ(q.value(row, "labor_date").toDate(), QDate(2017, 8, 1));
    EXPECT_EQ(q.value(row, "current_preg_age").toLongLong(), 39);
    EXPECT_EQ(q.value(row, "fname").toString(), QStringLiteral("หนึ่ง"));
}
