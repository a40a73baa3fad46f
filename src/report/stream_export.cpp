#include "report/stream_export.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/row_cursor.h"
#include "platform/grid/column_model.h"
#include "platform/grid/grid_values.h"
#include "platform/xls/text_export.h"
#include "report/report_pane.h"
#include <vector>

namespace report {

struct ReportRows::Private {
    enum class Kind { RowNumber, Field, Lookup, Missing };
    struct Column {
        Kind kind;
        int field;   // Field: the result's column
    };
    db::Query main;
    std::vector<std::unique_ptr<db::Query>> lookups;
    // Lookup names and the column-to-field mapping come from the grid's own column model.
    grid::ColumnModel columns;
    std::vector<Column> shown;
    QStringList captions;
    std::unique_ptr<db::RowCursor> cursor;
    int row = -1;

    explicit Private(db::Connection& c) : main(&c) { }
};

ReportRows::ReportRows(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues)
    : d(std::make_unique<Private>(connection))
{
    openReport(d->main, def, parameterValues);
    const grid::ColumnDefs columns = columnsFor(def, d->main);
    d->columns.setColumns(columns);
    d->columns.setSource(&d->main);
    for (const auto& l : def.lookups) {
        auto q = std::make_unique<db::Query>(&connection);
        q->setSql(statementText(l.statement));
        q->open();
        d->columns.setLookupSource(l.name, q.get());
        d->lookups.push_back(std::move(q));
    }
    for (int c = 0; c < columns.size(); ++c) {
        const grid::ColumnDef& col = columns[c];
        d->captions.append(col.headerText());
        const int field = d->columns.sourceColumn(c);
        if (col.rowNumber)
            d->shown.push_back({Private::Kind::RowNumber, -1});
        else if (col.lookup)
            d->shown.push_back({Private::Kind::Lookup, field});
        else
            d->shown.push_back({field < 0 ? Private::Kind::Missing : Private::Kind::Field, field});
    }
    d->cursor = std::make_unique<db::RowCursor>(d->main);
}

ReportRows::~ReportRows() = default;

const QStringList& ReportRows::captions() const
{
    return d->captions;
}

int ReportRows::rowCount() const
{
    return d->main.recordCount();
}

void ReportRows::read(int row)
{
    d->row = row;
    d->cursor->read(row);
}

QString ReportRows::text(int column) const
{
    const Private::Column& col = d->shown[size_t(column)];
    switch (col.kind) {
    case Private::Kind::RowNumber:
        return QString::number(qlonglong(d->row) + 1);
    case Private::Kind::Missing:
        return QString();
    case Private::Kind::Lookup:
        return xls::safeFieldText(value(column));
    case Private::Kind::Field:
        break;
    }
    bool isText = false;
    const QString t = d->cursor->shownText(col.field, &isText);
    return isText ? xls::safeText(t) : t;
}

QVariant ReportRows::value(int column) const
{
    const Private::Column& col = d->shown[size_t(column)];
    switch (col.kind) {
    case Private::Kind::RowNumber:
        return qlonglong(d->row) + 1;
    case Private::Kind::Missing:
        return QVariant();
    case Private::Kind::Lookup:
        return d->columns.data(d->columns.index(d->row, column), grid::ValueRole);
    case Private::Kind::Field:
        break;
    }
    return d->cursor->value(col.field);
}

void exportReport(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues,
                  const QString& path, xls::Format format)
{
    xls::checkTarget(path);   // a wrong name fails before the statement runs
    if (format == xls::Format::Xls) {
        xls::writeWorkbook(path, reportSheet(connection, def, parameterValues, QStringLiteral("Sheet1")));
        return;
    }
    ReportRows rows(connection, def, parameterValues);
    const bool csv = format == xls::Format::Csv;
    xls::DelimitedWriter out(path, csv ? QLatin1Char(',') : QLatin1Char('\t'), csv);
    const int columns = int(rows.captions().size());
    for (const QString& caption : rows.captions())
        out.field(xls::safeText(caption));
    out.endLine();
    const int n = rows.rowCount();
    for (int r = 0; r < n; ++r) {
        rows.read(r);
        for (int c = 0; c < columns; ++c)
            out.field(rows.text(c));
        out.endLine();
    }
    out.commit();
}

xls::Sheet reportSheet(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues,
                       const QString& sheetName)
{
    ReportRows rows(connection, def, parameterValues);
    xls::Sheet sheet;
    sheet.name = sheetName;
    sheet.header = rows.captions();
    const int n = rows.rowCount();
    if (n > xls::MaxDataRows)   // told before the work of converting them
        throw xls::XlsError(QStringLiteral("The sheet has %1 rows; an .xls file holds at most %2 rows "
                                           "below the header.")
                                .arg(n)
                                .arg(xls::MaxDataRows));
    const int columns = int(sheet.header.size());
    sheet.rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        rows.read(r);
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(rows.value(c));
        sheet.rows.append(std::move(row));
    }
    return sheet;
}

}   // namespace report
