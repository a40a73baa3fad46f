/*
 * Carries rows into one of three RowWriters, always called in the order begin, write for each row,
 * then commit. DelimitedRows streams each row to a DelimitedWriter that begin creates, so begin
 * has to come first. SheetRows writes each row into a workbook sheet as it arrives, while PdfRows
 * copies every row and draws only at commit.
 */
#include "platform/export/row_writer.h"
#include "platform/export/text_export.h"
#include "platform/print/grid_printer.h"
#include "platform/xls/xls_writer.h"

namespace output {

// The default path for a delimited line: each typed cell goes through safeFieldText, so text that
// looks like a formula gets an apostrophe in front.
void Row::writeCells(DelimitedWriter& out) const
{
    for (int c = 0; c < size(); ++c)
        out.field(safeFieldText(value(c)));
}

void Row::writeCells(xls::WorkbookWriter& book) const
{
    for (int c = 0; c < size(); ++c)
        book.value(c, value(c));
}

DelimitedRows::DelimitedRows(const QString& path, QChar separator, bool bom)
    : path_(path), separator_(separator), bom_(bom)
{ }

DelimitedRows::~DelimitedRows() = default;

void DelimitedRows::begin(const QStringList& captions, qsizetype, qint64 bytes)
{
    // `rows` is ignored here; `bytes` only sizes the buffer, and the captions get the same formula
    // guard as text fields.
    out_ = std::make_unique<DelimitedWriter>(path_, separator_, bom_, bytes);
    for (const QString& caption : captions)
        out_->field(safeText(caption));
    out_->endLine();
}

void DelimitedRows::write(const Row& row)
{
    // A group row becomes one field holding its text; its level is not written to a delimited
    // line.
    if (row.isGroup())
        out_->field(safeText(row.groupText()));
    else
        row.writeCells(*out_);
    out_->endLine();
}

void DelimitedRows::commit()
{
    out_->commit();
}

// own_ holds the workbook and book_ points into it; the borrowing constructor leaves own_ null.
SheetRows::SheetRows(const QString& path, const QString& sheetName)
    : own_(std::make_unique<xls::WorkbookWriter>(path)), book_(own_.get()), sheetName_(sheetName)
{ }

SheetRows::SheetRows(xls::WorkbookWriter& book, const QString& sheetName) : book_(&book), sheetName_(sheetName) { }

SheetRows::~SheetRows() = default;

void SheetRows::begin(const QStringList& captions, qsizetype rows, qint64)
{
    xls::checkRowCount(rows);   // told before the work of converting them
    book_->beginSheet(sheetName_, captions);
}

void SheetRows::write(const Row& row)
{
    if (row.isGroup())
        book_->groupText(row.level(), row.groupText());
    else
        row.writeCells(*book_);
    book_->endRow();
}

void SheetRows::commit()
{
    // A borrowed workbook is left for its caller to commit once every sheet is written.
    if (own_)
        own_->commit();
}

PdfRows::PdfRows(const QString& path, const Heading& heading) : path_(path), heading_(heading) { }

void PdfRows::begin(const QStringList& captions, qsizetype rows, qint64)
{
    rows_.captions = captions;
    rows_.rows.reserve(rows);
}

void PdfRows::write(const Row& row)
{
    table::ShownRow r;
    r.isGroup = row.isGroup();
    r.level = row.level();
    r.groupText = row.groupText();
    // A group row keeps no cell values, only its level and text.
    if (!r.isGroup) {
        r.values.reserve(row.size());
        for (int c = 0; c < row.size(); ++c)
            r.values.append(row.value(c));
    }
    rows_.rows.append(std::move(r));
}

void PdfRows::commit()
{
    print::PageTitle title;
    title.caption = heading_.caption;
    title.subtitle = heading_.subtitle;
    // The pages are laid out and written only here, once all rows are held.
    print::writePdf(rows_, title, path_);
}

void writeRows(const table::GridSnapshot& snap, RowWriter& writer)
{
    // No byte estimate is given, so writers get the default -1.
    writer.begin(snap.captions, snap.rows.size());
    for (const table::ShownRow& row : snap.rows)
        writer.write(ShownRowView(row));
    writer.commit();
}

}   // namespace output
