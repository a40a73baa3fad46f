#include "platform/xls/grid_export.h"
#include "platform/xls/text_export.h"

namespace xls {

Sheet sheetFromGrid(const grid::GridSnapshot& snap, const QString& sheetName)
{
    Sheet sheet;
    sheet.name = sheetName;
    sheet.header = snap.captions;
    sheet.rows.reserve(snap.rows.size());
    bool grouped = false;
    for (const grid::ShownRow& row : snap.rows)
        grouped = grouped || row.isGroup;
    if (grouped)
        sheet.groupLevels.reserve(snap.rows.size());
    for (const grid::ShownRow& row : snap.rows) {
        if (row.isGroup)
            sheet.rows.append(QVariantList{row.groupText});
        else
            sheet.rows.append(row.values);
        if (grouped)
            sheet.groupLevels.append(row.isGroup ? row.level : -1);
    }
    return sheet;
}

std::optional<Format> formatNamed(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("csv"))
        return Format::Csv;
    if (n == QLatin1String("tsv"))
        return Format::Tsv;
    if (n == QLatin1String("xls"))
        return Format::Xls;
    return std::nullopt;
}

Format formatOfPath(const QString& path)
{
    if (path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return Format::Xls;
    if (path.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return Format::Tsv;
    return Format::Csv;
}

void writeSnapshot(const grid::GridSnapshot& snap, const QString& path, Format format, const QString& sheetName)
{
    if (format == Format::Xls) {
        writeWorkbook(path, sheetFromGrid(snap, sheetName));
        return;
    }
    checkTarget(path);   // before the work of a large text
    QList<QVariantList> rows;
    rows.reserve(snap.rows.size());
    for (const grid::ShownRow& r : snap.rows)
        rows << (r.isGroup ? QVariantList{r.groupText} : r.values);
    const bool csv = format == Format::Csv;
    writeFileAtomically(path, toDelimited(snap.captions, rows, csv ? QLatin1Char(',') : QLatin1Char('\t'), csv));
}

void exportGrid(const grid::GridSnapshot& snap, const QString& path, const QString& sheetName)
{
    writeSnapshot(snap, path, Format::Xls, sheetName);
}

}   // namespace xls
