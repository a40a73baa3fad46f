#include "report/stream_export.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/row_cursor.h"
#include "platform/table/column_model.h"
#include "platform/table/grid_values.h"
#include "platform/xls/text_export.h"
#include "report/report_open.h"
#include <charconv>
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
    table::ColumnModel columns;
    std::vector<Column> shown;
    QStringList captions;
    std::unique_ptr<db::RowCursor> cursor;
    int row = -1;
    bool keep = false;

    explicit Private(db::Connection& c) : main(&c) { }
};

ReportRows::ReportRows(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues)
    : d(std::make_unique<Private>(connection))
{
    openReport(d->main, def, parameterValues);
    const table::ColumnDefs columns = columnsFor(def, d->main);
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
        const table::ColumnDef& col = columns[c];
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

qint64 ReportRows::resultBytes() const
{
    return d->main.resultBytes();
}

void ReportRows::read(int row)
{
    d->row = row;
    d->cursor->read(row);
    // each row is read once, in order: the result's memory goes as the rows are written
    if (!d->keep)
        d->main.releaseRowsBefore(row);
}

void ReportRows::keepRows()
{
    d->keep = true;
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
        return lookupValue(column);
    case Private::Kind::Field:
        break;
    }
    return d->cursor->value(col.field);
}

QVariant ReportRows::lookupValue(int column) const
{
    return d->columns.data(d->columns.index(d->row, column), table::ValueRole);
}

void ReportRows::writeTo(xls::DelimitedWriter& out) const
{
    const db::RowCursor& cursor = *d->cursor;
    for (size_t c = 0; c < d->shown.size(); ++c) {
        const Private::Column& col = d->shown[c];
        switch (col.kind) {
        case Private::Kind::RowNumber: {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, qlonglong(d->row) + 1).ptr;
            out.asciiField(QByteArrayView(digits, end - digits));
            continue;
        }
        case Private::Kind::Missing:
            out.field({});
            continue;
        case Private::Kind::Lookup:
            out.field(xls::safeFieldText(lookupValue(int(c))));
            continue;
        case Private::Kind::Field:
            break;
        }
        // a number or date the server wrote as the grid shows it goes out as it came
        if (const QByteArrayView shown = cursor.shownBytes(col.field); !shown.isNull()) {
            out.asciiField(shown);
            continue;
        }
        bool isText = false;
        const QString t = cursor.shownText(col.field, &isText);
        out.field(isText ? xls::safeText(t) : t);
    }
    out.endLine();
}

void ReportRows::writeTo(xls::WorkbookWriter& book) const
{
    const db::RowCursor& cursor = *d->cursor;
    for (size_t c = 0; c < d->shown.size(); ++c) {
        const Private::Column& col = d->shown[c];
        const int column = int(c);
        switch (col.kind) {
        case Private::Kind::RowNumber:
            book.integer(column, qlonglong(d->row) + 1);
            continue;
        case Private::Kind::Missing:
            continue;
        case Private::Kind::Lookup:
            book.value(column, lookupValue(column));
            continue;
        case Private::Kind::Field:
            break;
        }
        const int field = col.field;
        if (cursor.isNull(field))
            continue;
        switch (cursor.type(field)) {
        case db::Query::FieldType::Text:
        case db::Query::FieldType::Other:
            book.text(column, cursor.text(field));
            continue;
        case db::Query::FieldType::Integer:
        case db::Query::FieldType::Decimal:
            // a plain number is read straight from its digits; anything else as the grid reads it
            if (const QByteArrayView shown = cursor.shownBytes(field); !shown.isNull()) {
                qint64 whole = 0;
                const auto [end, error] = std::from_chars(shown.begin(), shown.end(), whole);
                if (error == std::errc() && end == shown.end()) {
                    book.integer(column, whole);
                } else {
                    double v = 0;
                    std::from_chars(shown.begin(), shown.end(), v);
                    book.number(column, v);
                }
                continue;
            }
            break;
        default:
            break;
        }
        book.value(column, cursor.value(field));
    }
    book.endRow();
}

void writeSheet(xls::WorkbookWriter& book, db::Connection& connection, const ReportDef& def,
                const QStringList& parameterValues, const QString& sheetName)
{
    ReportRows rows(connection, def, parameterValues);
    const int n = rows.rowCount();
    xls::checkRowCount(n);   // told before the work of converting them
    book.beginSheet(sheetName, rows.captions());
    for (int r = 0; r < n; ++r) {
        rows.read(r);
        rows.writeTo(book);
    }
}

void exportReport(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues,
                  const QString& path, xls::Format format)
{
    xls::checkTarget(path);   // a wrong name fails before the statement runs
    if (format == xls::Format::Xls) {
        xls::WorkbookWriter book(path);
        writeSheet(book, connection, def, parameterValues, QStringLiteral("Sheet1"));
        book.commit();
        return;
    }
    ReportRows rows(connection, def, parameterValues);
    const bool csv = format == xls::Format::Csv;
    xls::DelimitedWriter out(path, csv ? QLatin1Char(',') : QLatin1Char('\t'), csv, rows.resultBytes());
    for (const QString& caption : rows.captions())
        out.field(xls::safeText(caption));
    out.endLine();
    const int n = rows.rowCount();
    for (int r = 0; r < n; ++r) {
        rows.read(r);
        rows.writeTo(out);
    }
    out.commit();
}

}   // namespace report
