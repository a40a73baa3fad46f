/*
 * Writes a grid snapshot to a file, choosing the format from the extension. XLS goes through a
 * workbook writer, one sheet with captions and then a row per snapshot row; TSV and CSV go through
 * a delimited writer, with a caption line first.
 */
#include "platform/xls/grid_export.h"
#include "platform/xls/text_export.h"

namespace xls {

Format formatOfPath(const QString& path)
{
    if (path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return Format::Xls;
    if (path.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return Format::Tsv;
    // Any other extension, or none, gives CSV.
    return Format::Csv;
}

void writeSnapshot(const table::GridSnapshot& snap, const QString& path, Format format, const QString& sheetName)
{
    // checkTarget runs first, so a bad target fails before any rows are written.
    checkTarget(path);   // before the work of a large sheet
    if (format == Format::Xls) {
        checkRowCount(snap.rows.size());
        WorkbookWriter book(path);
        book.beginSheet(sheetName, snap.captions);
        for (const table::ShownRow& row : snap.rows) {
            if (row.isGroup) {
                book.groupText(row.level, row.groupText);
            } else {
                for (int c = 0; c < row.values.size(); ++c)
                    book.value(c, row.values[c]);
            }
            // Group rows end a row too, so rows line up with the snapshot one to one.
            book.endRow();
        }
        book.commit();
        return;
    }
    const bool csv = format == Format::Csv;
    DelimitedWriter out(path, csv ? QLatin1Char(',') : QLatin1Char('\t'), csv);
    for (const QString& caption : snap.captions)
        out.field(safeText(caption));
    out.endLine();
    for (const table::ShownRow& row : snap.rows) {
        if (row.isGroup) {
            // Text output keeps only the group's text as one field; the level is used only in XLS.
            out.field(safeText(row.groupText));
        } else {
            for (const QVariant& v : row.values)
                out.field(safeFieldText(v));
        }
        out.endLine();
    }
    out.commit();
}

void exportGrid(const table::GridSnapshot& snap, const QString& path, const QString& sheetName)
{
    writeSnapshot(snap, path, Format::Xls, sheetName);
}

}   // namespace xls
