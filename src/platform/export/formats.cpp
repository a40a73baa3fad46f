/*
 * Keeps the program's one table of export formats and answers the three questions asked of it:
 * which format a name means, which a file ending means, and how to list the names in a message.
 * Each Format's `open` lambda picks its RowWriter: CSV and TSV get a DelimitedRows with their own
 * separator and byte-order mark, XLS a SheetRows with the heading's sheet name, and PDF a PdfRows
 * with the whole heading. exportSnapshot checks the target first, then opens the format's writer
 * and streams the snapshot through it.
 */
#include "platform/export/formats.h"
#include "platform/export/text_export.h"

namespace output {

const QList<Format>& formats()
{
    // A function-local static built once by the lambda on first call, so the list and every Format
    // in it live until the program ends; that is what keeps formatNamed's pointers and
    // formatOfPath's references valid.
    static const QList<Format> all = [] {
        QList<Format> f;
        Format csv;
        csv.name = QStringLiteral("csv");
        csv.suffixes = {QStringLiteral("csv")};
        csv.filter = QStringLiteral("CSV (*.csv)");
        csv.menuText = QStringLiteral("ส่งออกเป็น CSV (.csv)...");
        csv.dialogTitle = QStringLiteral("ส่งออกเป็น CSV");
        // Places on the grid menu: xls 1, csv 2, pdf 3; TSV has no menuText, so it is not on the
        // menu.
        csv.menuPlace = 2;
        csv.separator = QLatin1Char(',');
        csv.bom = true;
        csv.open = [](const QString& path, const Heading&) {
            return std::make_unique<DelimitedRows>(path, QLatin1Char(','), true);
        };
        f << csv;

        Format tsv;
        tsv.name = QStringLiteral("tsv");
        // Both endings pick TSV, so "notes.txt" is written tab-separated; "tsv" comes first and is
        // the one offered.
        tsv.suffixes = {QStringLiteral("tsv"), QStringLiteral("txt")};
        tsv.filter = QStringLiteral("TSV (*.tsv *.txt)");
        tsv.separator = QLatin1Char('\t');
        tsv.open = [](const QString& path, const Heading&) {
            return std::make_unique<DelimitedRows>(path, QLatin1Char('\t'), false);
        };
        f << tsv;

        Format xls;
        xls.name = QStringLiteral("xls");
        xls.suffixes = {QStringLiteral("xls")};
        xls.filter = QStringLiteral("Excel 97-2003 (*.xls)");
        xls.menuText = QStringLiteral("ส่งออกเป็น Excel (.xls)...");
        xls.dialogTitle = QStringLiteral("ส่งออกเป็น Excel");
        xls.menuPlace = 1;
        xls.binary = true;
        xls.open = [](const QString& path, const Heading& heading) {
            return std::make_unique<SheetRows>(path, heading.sheetName);
        };
        f << xls;

        Format pdf;
        pdf.name = QStringLiteral("pdf");
        pdf.suffixes = {QStringLiteral("pdf")};
        pdf.filter = QStringLiteral("PDF (*.pdf)");
        pdf.menuText = QStringLiteral("ส่งออกเป็น PDF (.pdf)...");
        pdf.dialogTitle = QStringLiteral("ส่งออกเป็น PDF");
        pdf.actionName = QStringLiteral("exportPdf");
        pdf.menuPlace = 3;
        pdf.binary = true;
        pdf.printed = true;
        pdf.open = [](const QString& path, const Heading& heading) { return std::make_unique<PdfRows>(path, heading); };
        f << pdf;
        // The order here (csv, tsv, xls, pdf) is the command-line order and also the order
        // formatOfPath tries suffixes in.
        return f;
    }();
    return all;
}

const Format* formatNamed(const QString& name)
{
    for (const Format& f : formats())
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const Format& formatOfPath(const QString& path)
{
    // The dot is part of the match, so "report.XLS" gives xls but a bare "xls" without a dot falls
    // through to CSV.
    for (const Format& f : formats())
        for (const QString& suffix : f.suffixes)
            if (path.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
                return f;
    // Never null, since "csv" is always in the table.
    return *formatNamed(QStringLiteral("csv"));
}

QString formatNames(const QStringList& extra)
{
    QStringList names;
    for (const Format& f : formats())
        names << f.name;
    names << extra;
    // With no extra, this takes "pdf" off and gives "csv, tsv, xls or pdf"; with extra {"json"} it
    // gives "csv, tsv, xls, pdf or json".
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

void exportSnapshot(const table::GridSnapshot& snap, const QString& path, const Format& format, const Heading& heading)
{
    checkTarget(path);   // before the work of a large sheet
    // The writer is owned here, so if writeRows throws before commit() it is destroyed
    // uncommitted.
    const std::unique_ptr<RowWriter> writer = format.open(path, heading);
    writeRows(snap, *writer);
}

}   // namespace output
