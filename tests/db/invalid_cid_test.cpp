/*
 * Checks the built-in invalid-cid report against a freshly seeded clinic database: eight persons
 * are inserted, each differing from person 1 in one field, along with house, village and
 * thaiaddress rows. The report's statement is then run and its rows are compared by cid. Only the
 * first three persons should appear; the rest differ by nationality, a leading digit of 1, a NULL
 * cid or a leading space.
 */
#include "catalog/catalog.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/value_text.h"
#include "support/test_db.h"
#include <QMap>
#include <gtest/gtest.h>

TEST(InvalidCidStatement, ListsThaiPersonsWhoseNumberBeginsWithZero)
{
    // Every later step needs the server, so ASSERT ends the test here rather than letting each
    // query fail.
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    testdb::ClinicDb clinic;
    clinic.exec(
        QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality, person_discharge_id,"
                       " house_regist_type_id, house_id, village_id) VALUES"
                       " (1,'0100000000001','นาย','หนึ่ง','ทดสอบ','1','99',9,1,1,1),"
                       " (2,'0100000000002','นาง','สอง','ทดสอบ','2','99',1,4,NULL,NULL),"   // any discharge or type
                       " (3,'0100000000003','นาย','สาม','ทดสอบ','3','99',9,1,1,2),"   // sex without a name
                       " (4,'0100000000004','นาย','สี่','ทดสอบ','1',NULL,9,1,1,1),"
                       " (5,'0100000000005','นาย','ห้า','ทดสอบ','1','48',9,1,1,1),"
                       " (6,'1100000000006','นาย','หก','ทดสอบ','1','99',9,1,1,1),"
                       " (7,NULL,'นาย','เจ็ด','ทดสอบ','1','99',9,1,1,1),"
                       " (8,' 010000000008','นาย','แปด','ทดสอบ','1','99',9,1,1,1)"));
    // Person 1 resolves through house 1 and village 1 to thaiaddress 100101, while person 3's
    // village 2 points to an address id with no thaiaddress row.
    clinic.exec(QStringLiteral(
        "INSERT INTO house (house_id, address) VALUES (1,'12/3');"
        "INSERT INTO village (village_id, village_moo, address_id) VALUES (1,'4','100101'),(2,'5','999999');"
        "INSERT INTO thaiaddress (addressid, full_name) VALUES ('100101','ต.ทดสอบ อ.ทดสอบ จ.ทดสอบ')"));
    auto conn = clinic.connection("2017-11-15 10:00:00");
    db::Query q(conn.get());
    q.setSql(report::statementText(catalog::builtInReport(QStringLiteral("invalid-cid")).statement));
    q.open();

    struct Row {
        QString sex, address;
    };
    // Keyed by cid, so keys() comes back sorted and compares in order with the expected list; a
    // cid returned twice would count once.
    QMap<QString, Row> got;
    for (int i = 0; i < q.recordCount(); ++i)
        got.insert(q.value(i, "cid").toString(),
                   {db::valueText(q.value(i, "SEX")), db::valueText(q.value(i, "fulladdress"))});
    EXPECT_EQ(got.keys(), QStringList({"0100000000001", "0100000000002", "0100000000003"}));
    EXPECT_EQ(got.value("0100000000001").sex, QStringLiteral("ชาย"));
    // The house address, two spaces, the village's moo as ม.4, then the thaiaddress full name.
    EXPECT_EQ(got.value("0100000000001").address, QStringLiteral("12/3  ม.4 ต.ทดสอบ อ.ทดสอบ จ.ทดสอบ"));
    EXPECT_EQ(got.value("0100000000002").sex, QStringLiteral("หญิง"));
    EXPECT_EQ(got.value("0100000000002").address, QString());   // no house: no address at all
    EXPECT_EQ(got.value("0100000000003").sex, QString());
    EXPECT_EQ(got.value("0100000000003").address, QString());   // village without a thaiaddress row
}
