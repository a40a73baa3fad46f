#pragma once
#include "platform/xls/xls_error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace xls {

// What one .xls sheet can hold below its header row, and across.
inline constexpr int MaxDataRows = 65535;
inline constexpr int MaxColumns = 256;
inline constexpr int MaxCellText = 32767;

// One worksheet: a header row of captions, then the rows. Values keep their types:
// integers and doubles become numbers, QDate/QTime/QDateTime dates and times with a
// date or time format, bool a logical cell, QString text; an invalid QVariant (NULL)
// leaves the cell empty.
struct Sheet {
    QString name;
    QStringList header;
    QList<QVariantList> rows;
    // Per row: the level of a group row (its first value is the group text), written
    // bold and indented by its level; -1 or missing for a data row.
    QList<int> groupLevels;
};

// The whole Excel 97-2003 file in memory. Throws XlsError when the sheet does not fit
// the format (too many rows or columns, an over-long text).
QByteArray workbookFile(const Sheet& sheet);

// Writes the file through a temporary file in the same folder, so a failure leaves an
// existing file as it was. Throws XlsError naming the path and the reason.
void writeWorkbook(const QString& path, const Sheet& sheet);

// A workbook of several sheets, in the order they are added. Each sheet is converted when
// added, so its rows can be dropped at once; sheet names are made unique (without regard to
// case) within Excel's 31 characters. addSheet throws XlsError like workbookFile.
class WorkbookBuilder {
public:
    WorkbookBuilder();
    ~WorkbookBuilder();
    void addSheet(const Sheet& sheet);
    int sheetCount() const;
    QByteArray file() const;
    void write(const QString& path) const;   // as writeWorkbook

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}   // namespace xls
