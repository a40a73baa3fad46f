#include "platform/xls/grid_export.h"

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

void exportGrid(const grid::GridSnapshot& snap, const QString& path, const QString& sheetName)
{
    writeWorkbook(path, sheetFromGrid(snap, sheetName));
}

} // namespace xls
