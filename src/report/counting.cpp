#include "report/counting.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "report/fiscal_year.h"
#include "report/report_pane.h"
#include <QElapsedTimer>

namespace report {

CheckCount countRows(db::Connection& connection, const ReportDef& def, const QStringList& dates)
{
    CheckCount c;
    c.cliName = def.cliName;
    c.title = def.title;
    c.ranAt = QDateTime::currentDateTime();
    QElapsedTimer timer;
    timer.start();
    try {
        db::Query q(&connection);
        openReport(q, def, dates);
        c.rows = q.recordCount();
    } catch (const db::Cancelled&) {
        throw;
    } catch (const db::DbError& e) {
        c.error = e.message();
    } catch (const std::exception& e) {
        c.error = QString::fromUtf8(e.what());
    }
    c.elapsedMs = timer.elapsed();
    return c;
}

QStringList DefaultDates::datesFor(db::Connection& connection, const ReportDef& def)
{
    if (def.parameters.isEmpty())
        return {};
    if (dates_.isEmpty())
        dates_ = fiscalYearSoFar(serverDate(connection)).texts();
    return dates_;
}

QList<CheckCount> countAll(db::Connection& connection, const QList<ReportDef>& reports, const QStringList& dates)
{
    QList<CheckCount> out;
    DefaultDates range(dates);
    for (const ReportDef& def : reports) {
        QStringList values;
        try {
            values = range.datesFor(connection, def);
        } catch (const db::Cancelled&) {
            throw;
        } catch (const db::DbError& e) {
            CheckCount c;
            c.cliName = def.cliName;
            c.title = def.title;
            c.ranAt = QDateTime::currentDateTime();
            c.error = e.message();
            out << c;
            continue;
        }
        out << countRows(connection, def, values);
    }
    return out;
}

}   // namespace report
