#include "report/audit_sample.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "report/fiscal_year.h"

namespace report {

QString lockName(const QString& database)
{
    // a lock name holds at most 64 characters
    return QStringLiteral("midras.result_audit_ruvo.%1").arg(database).left(64);
}

QString sampleStatement(db::Connection& c, int year)
{
    const QString iso = QStringLiteral("yyyy-MM-dd");
    return db::bindParameters(c, report::statementText(QString::fromLatin1(sampleStatementFile)),
                              {QStringLiteral(":startdate"), QStringLiteral(":enddate")},
                              {report::fiscalYearStart(year).toString(iso), report::fiscalYearEnd(year).toString(iso)});
}

namespace {

constexpr unsigned TableAccessDenied = 1142;   // "... command denied to user ... for table ..."

bool tableExists(db::Connection& c, const char* table)
{
    db::Query q(&c);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                            "AND TABLE_NAME = '%1'")
                 .arg(QLatin1String(table)));
    q.open();
    return q.value(0, 0).toLongLong() > 0;
}

// One RENAME moves both names at once: no reader ever finds the sample missing or half made.
// An old table left by a draw that stopped before dropping it goes first.
void swapInNewSample(db::Connection& c)
{
    const QString sample = QLatin1String(sampleTable), fresh = QLatin1String(drawTable),
                  old = QLatin1String(replacedTable);
    c.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(old));
    if (tableExists(c, sampleTable))
        c.execute(QStringLiteral("RENAME TABLE %1 TO %2, %3 TO %1; DROP TABLE %2").arg(sample, old, fresh));
    else
        c.execute(QStringLiteral("RENAME TABLE %1 TO %2").arg(fresh, sample));
}

}   // namespace

QString missingRightsMessage(const QString& database)
{
    return QStringLiteral("บัญชีผู้ใช้นี้ยังไม่มีสิทธิ์พอสำหรับสุ่มเวชระเบียน: ผู้ดูแลฐานข้อมูลต้องให้สิทธิ์ "
                          "CREATE, DROP, INSERT, ALTER บนตาราง %1.%2 และ %1.%2_new และ CREATE, DROP, INSERT "
                          "บนตาราง %1.%2_old (ดู README)")
        .arg(database, QLatin1String(sampleTable));
}

QString noSampleMessage()
{
    return QStringLiteral("ยังไม่มีตัวอย่างเวชระเบียน (ตาราง %1) กรุณากดประมวลผลในหน้าต่าง OPD Card ก่อน "
                          "(หรือใช้คำสั่ง midras --audit-sample)")
        .arg(QLatin1String(sampleTable));
}

void drawSample(db::Connection& c, const std::function<void()>& run, int waitSeconds)
{
    const QString name = c.escape(lockName(c.database()), QLatin1Char('\''));
    db::Query lock(&c);
    lock.setSql(QStringLiteral("SELECT GET_LOCK('%1', %2)").arg(name).arg(waitSeconds));
    lock.open();
    if (lock.recordCount() != 1 || lock.value(0, 0).toLongLong() != 1)
        throw db::DbError(QStringLiteral("มีผู้อื่นกำลังสุ่มเวชระเบียนอยู่ กรุณาลองใหม่ภายหลัง"));
    lock.close();
    const auto release = [&] { c.execute(QStringLiteral("DO RELEASE_LOCK('%1')").arg(name)); };
    try {
        if (run)
            run();
        else
            c.execute(sampleStatement(c));
        swapInNewSample(c);
    } catch (const db::DbError& e) {
        if (c.isOpen()) {
            try {
                release();
            } catch (const std::exception&) {
            }
        }
        // An account granted rights on the sample's table alone (as before the sample was
        // built beside it) cannot make the new one: say what the administrator must grant.
        if (e.code() == TableAccessDenied && e.message().contains(QLatin1String(sampleTable)))
            throw db::DbError(missingRightsMessage(c.database()) + QStringLiteral("\n") + e.message(), e.code());
        throw;
    } catch (...) {
        // A session that is gone took its lock with it: giving it back must not wait on a new
        // connection to a server that may not answer. The statement's own error is the one to show.
        if (c.isOpen()) {
            try {
                release();
            } catch (const std::exception&) {
            }
        }
        throw;
    }
    release();
}

}   // namespace report
