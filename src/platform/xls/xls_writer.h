#pragma once
#include "platform/xls/xls_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace xls {

// What one .xls sheet can hold below its header row, and across.
inline constexpr int MaxDataRows = 65535;
inline constexpr int MaxColumns = 256;
inline constexpr int MaxCellText = 32767;

// Throws XlsError when a sheet of that many rows below its header cannot be written.
void checkRowCount(qsizetype rows);

// An Excel 97-2003 workbook written as its rows come: each row's cells become records at
// once, and only what the format puts before them is kept until commit() (the shared
// strings, each column's widest cell, where each sheet's records lie). The records wait in
// a scratch file beside the target, so memory does not grow with the sheets.
// The file is opened as writeFileAtomically has it: without commit() an old file stays as it
// was. Every method throws XlsError (files::BrokenPipe for a closed pipe) naming the path
// and the reason, or the sheet that does not fit the format (too many rows or columns, an
// over-long text).
class WorkbookWriter {
public:
    explicit WorkbookWriter(const QString& path);
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // Ends the sheet before, and starts one with its bold row of captions. Sheet names are
    // made acceptable and unique (without regard to case) within Excel's 31 characters.
    void beginSheet(const QString& name, const QStringList& captions);

    // The cells of the next row, left to right; a column given nothing stays empty.
    // A value keeps its type: integers and doubles become numbers, QDate/QTime/QDateTime dates
    // and times with a date or time format, bool a logical cell, QString text; an invalid
    // QVariant (NULL) leaves the cell empty.
    void value(int column, const QVariant& value);
    void text(int column, QStringView text);   // empty text: a blank cell
    void number(int column, double value);
    void integer(int column, qint64 value);   // past 2^53 as text: a double would change the digits
    // The first cell of a group row of the grid: its text, bold and indented by its level.
    void groupText(int level, const QString& text);
    void endRow();

    void commit();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}   // namespace xls
