/*
 * Streams a report's rows to a delimited file or a workbook sheet without building a grid.
 * ReportRows opens the statement and lookups and classifies each grid column once as a row number,
 * a result field, a lookup or a missing field. It then exposes one row at a time through a cursor.
 * writeReport calls begin with the captions, row count and result size, then calls read and write
 * for each row in order. Unless keepRows was called, each read frees the rows before it, so
 * earlier rows cannot be revisited.
 */
#include "report/stream_export.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/row_cursor.h"
#include "platform/export/text_export.h"
#include "platform/table/column_model.h"
#include "platform/table/grid_values.h"
#include "platform/xls/xls_writer.h"
#include "report/report_open.h"
#include <charconv>
#include <vector>

namespace report {

struct ReportRows::Private {
    // Decided once per column in the constructor, so each cell only switches on it.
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
    // -1 until the first read; row-number cells show row + 1.
    int row = -1;
    // Set by keepRows; while false, read releases the result's earlier rows.
    bool keep = false;

    explicit Private(db::Connection& c) : main(&c) { }
};

ReportRows::ReportRows(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues)
    : d(std::make_unique<Private>(connection))
{
    // The statement is opened first, so the key-column check has passed and columnsFor can inspect
    // the opened result's fields.
    openReport(d->main, def, parameterValues);
    const table::ColumnDefs columns = columnsFor(def, d->main);
    d->columns.setColumns(columns);
    d->columns.setSource(&d->main);
    // Each lookup runs its statement alone and is held in lookups, so the column model's sources
    // live as long as the rows.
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
        // The order of tests matters. A row-number column ignores its field, and a lookup keeps
        // whatever sourceColumn gave. Only a plain column with no source field becomes Missing,
        // which writes an empty cell.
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

int ReportRows::size() const
{
    return int(d->shown.size());
}

QVariant ReportRows::value(int column) const
{
    const Private::Column& col = d->shown[size_t(column)];
    switch (col.kind) {
    case Private::Kind::RowNumber:
        // Numbers count from 1: after read(0) the cell shows 1.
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

bool ReportRows::isRowNumber(int column) const
{
    return d->shown[size_t(column)].kind == Private::Kind::RowNumber;
}

int ReportRows::fieldIndex(const QString& name) const
{
    return d->main.fieldIndex(name);
}

QVariant ReportRows::field(int index) const
{
    return d->cursor->value(index);
}

QVariant ReportRows::lookupValue(int column) const
{
    // Resolved through the column model at the last row read, so the value depends on the
    // preceding read.
    return d->columns.data(d->columns.index(d->row, column), table::ValueRole);
}

void ReportRows::writeCells(output::DelimitedWriter& out) const
{
    const db::RowCursor& cursor = *d->cursor;
    for (size_t c = 0; c < d->shown.size(); ++c) {
        const Private::Column& col = d->shown[c];
        switch (col.kind) {
        case Private::Kind::RowNumber: {
            // 24 chars hold any qlonglong in decimal with its sign (at most 20), so to_chars
            // cannot run out of room.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, qlonglong(d->row) + 1).ptr;
            out.asciiField(QByteArrayView(digits, end - digits));
            continue;
        }
        case Private::Kind::Missing:
            out.field({});
            continue;
        case Private::Kind::Lookup:
            out.field(output::safeFieldText(lookupValue(int(c))));
            continue;
        case Private::Kind::Field:
            break;
        }
        // a number or date the server wrote as the grid shows it goes out as it came
        if (const QByteArrayView shown = cursor.shownBytes(col.field); !shown.isNull()) {
            out.asciiField(shown);
            continue;
        }
        // Without shown bytes, the cell's shown text goes out: text values pass through safeText,
        // while other values go out unchanged.
        bool isText = false;
        const QString t = cursor.shownText(col.field, &isText);
        out.field(isText ? output::safeText(t) : t);
    }
}

void ReportRows::writeCells(xls::WorkbookWriter& book) const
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
            // A missing field leaves its cell blank, as a null value does below.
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
                // For example, "1234" parses whole and becomes an integer cell. "12.50" stops at
                // the dot, so end differs and the bytes are parsed again as a double, giving 12.5.
                // A value beyond qint64 sets an error and also takes the double path.
                if (error == std::errc() && end == shown.end()) {
                    book.integer(column, whole);
                } else {
                    double v = 0;
                    std::from_chars(shown.begin(), shown.end(), v);
                    book.number(column, v);
                }
                continue;
            }
            // Without shown bytes a number falls through to the typed value, as all other types
            // do.
            break;
        default:
            break;
        }
        book.value(column, cursor.value(field));
    }
}

namespace {

void writeReport(output::RowWriter& writer, ReportRows& rows)
{
    // The count is read once before the loop, and begin receives the captions, that count and the
    // result's byte size before any row is written.
    const int n = rows.rowCount();
    writer.begin(rows.captions(), n, rows.resultBytes());
    for (int r = 0; r < n; ++r) {
        rows.read(r);
        writer.write(rows);
    }
}

}   // namespace

void writeSheet(xls::WorkbookWriter& book, db::Connection& connection, const ReportDef& def,
                const QStringList& parameterValues, const QString& sheetName)
{
    output::SheetRows sheet(book, sheetName);
    ReportRows rows(connection, def, parameterValues);
    writeReport(sheet, rows);
}

void exportReport(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues,
                  const QString& path, const output::Format& format)
{
    output::checkTarget(path);   // a wrong name fails before the statement runs
    output::Heading heading;
    heading.caption = def.shownCaption();
    // The subtitle is the title only when the definition has a window caption of its own;
    // otherwise there is none.
    heading.subtitle = def.windowCaption.isEmpty() ? QString() : def.title;
    // The writer is opened before the statement runs. commit is reached only when every row was
    // written, since any throw from the rows skips it.
    const std::unique_ptr<output::RowWriter> writer = format.open(path, heading);
    ReportRows rows(connection, def, parameterValues);
    writeReport(*writer, rows);
    writer->commit();
}

}   // namespace report
