/*
 * Adapts a report's streamed rows to the print layer's row source and writes them as a PDF titled
 * by the window's caption. The sheet's title becomes the subtitle only when the window holds
 * several sheets.
 */
#include "report/pdf_export.h"
#include "platform/print/grid_printer.h"
#include "report/stream_export.h"

namespace report {

namespace {

// The statement's rows as the printed list reads them.
class ReportRowSource : public print::RowSource {
public:
    explicit ReportRowSource(ReportRows& rows) : rows_(rows) { }
    QStringList captions() const override { return rows_.captions(); }
    int rowCount() const override { return rows_.rowCount(); }
    void read(int row) override { rows_.read(row); }
    // Report rows have no group rows, so every row prints as a plain data row at level zero with
    // no group text.
    bool isGroup() const override { return false; }
    int groupLevel() const override { return 0; }
    QString groupText() const override { return {}; }
    QVariant value(int column) const override { return rows_.value(column); }

private:
    ReportRows& rows_;
};

}   // namespace

void exportPdf(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues,
               const QString& path)
{
    ReportRows rows(connection, def, parameterValues);
    rows.keepRows();   // measured, then paged, then drawn
    ReportRowSource source(rows);
    print::PageTitle title;
    title.caption = def.shownCaption();
    title.subtitle = def.windowCaption.isEmpty() ? QString() : def.title;
    print::writePdf(source, title, path);
}

}   // namespace report
