// The model keeps rows packed as they arrive: every length, NULL and byte must come back, and a
// failure part-way through the rows must not leave a shortened result behind.
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/row_cursor.h"
#include "support/test_db.h"
#include <gtest/gtest.h>

using db::Query;

TEST(QueryResult, EveryFieldComesBackWhateverItsLength)
{
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    testdb::ClinicDb clinic(false);
    auto c = clinic.connection();
    Query q(c.get());
    // lengths around the one-, two- and three-byte length prefixes, NULL beside the empty
    // text, a zero byte inside a value, and enough rows to fill several blocks
    q.setSql(QStringLiteral("SELECT seq AS n, REPEAT('ก', seq MOD 20000) AS t, IF(seq MOD 3 = 0, NULL, '') AS e, "
                            "CONCAT('a', CHAR(0), 'b') AS z FROM seq_0_to_40000"));
    q.open();
    ASSERT_EQ(q.recordCount(), 40001);
    for (int row : {0, 1, 126, 127, 128, 16382, 16383, 16384, 19999, 20000, 40000}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(q.value(row, 0).toLongLong(), row);
        EXPECT_EQ(q.value(row, 1).toString(), QString(row % 20000, QChar(0x0E01)));
        const QVariant e = q.value(row, 2);
        if (row % 3 == 0) {
            EXPECT_FALSE(e.isValid());
            EXPECT_EQ(q.data(q.index(row, 2)).toString(), QString());
        } else {
            EXPECT_TRUE(e.isValid());
            EXPECT_EQ(e.toString(), QString());
        }
        EXPECT_EQ(q.value(row, 3).toString(), QString::fromLatin1("a\0b", 3));
    }
}

TEST(QueryResult, AFailureAmongTheRowsRaisesAndKeepsNothing)
{
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    testdb::ClinicDb clinic(false);
    auto c = clinic.connection();
    Query q(c.get());
    // the subquery fails only at row 30000, after many rows have been sent
    q.setSql(QStringLiteral("SELECT seq, IF(seq = 30000, (SELECT 1 UNION SELECT 2), seq) FROM seq_1_to_40000"));
    try {
        q.open();
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Subquery returns more than 1 row"));
    }
    EXPECT_FALSE(q.isOpen());
    EXPECT_EQ(q.rowCount(), 0);
    // the connection is still usable
    q.setSql(QStringLiteral("SELECT 1; SELECT 2"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.value(0, 0).toLongLong(), 1);
    q.setSql(QStringLiteral("SELECT 3"));
    q.open();
    EXPECT_EQ(q.value(0, 0).toLongLong(), 3);
}

// An export reads each row once and gives the blocks behind it back as it goes: every row it
// reads is whole, right up to the last, and only the rows given back read as NULL.
TEST(QueryResult, RowsGivenBackAsTheyAreReadStayWholeUpToTheLast)
{
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    testdb::ClinicDb clinic(false);
    auto c = clinic.connection();
    Query q(c.get());
    q.setSql(QStringLiteral("SELECT seq, REPEAT(CHAR(65 + seq MOD 26), 200) FROM seq_0_to_49999"));   // many blocks
    q.open();
    ASSERT_EQ(q.recordCount(), 50000);
    db::RowCursor rows(q);
    for (int r = 0; r < q.recordCount(); ++r) {
        rows.read(r);
        q.releaseRowsBefore(r);
        ASSERT_EQ(rows.bytes(0), QByteArray::number(r)) << "row " << r;
        ASSERT_EQ(rows.bytes(1), QByteArray(200, char('A' + r % 26))) << "row " << r;
    }
    EXPECT_FALSE(q.value(0, 0).isValid());
    EXPECT_FALSE(q.value(30000, 1).isValid());
    EXPECT_EQ(q.value(49999, 0).toLongLong(), 49999);
}
