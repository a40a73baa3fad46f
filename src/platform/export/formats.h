#pragma once
#include "platform/export/row_writer.h"
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace output {

// One way rows leave the program: the one place a format is named, recognised and written.
struct Format {
    QString name;   // as --format takes it, whatever its case
    QStringList suffixes;   // the file endings it is chosen by, the first one offered
    QString filter;   // the save dialog's file type
    QString menuText;   // the grid menu's command; empty: not on the menu
    QString dialogTitle;   // the save dialog's title
    QString actionName;   // the menu command's object name, where tests find it
    int menuPlace = 0;   // order on the grid menu
    QChar separator;   // a delimited format's field separator; null for the others
    bool bom = false;   // a delimited format's byte-order mark
    bool binary = false;   // not for standard output
    bool printed = false;   // the printed pages: the rows as shown, group rows and all
    std::function<std::unique_ptr<RowWriter>(const QString& path, const Heading& heading)> open;

    bool delimited() const { return !separator.isNull(); }
};

// Every format, in the order the command line names them.
const QList<Format>& formats();
// The format of that name, whatever its case; nullptr when none.
const Format* formatNamed(const QString& name);
// By the file's ending; CSV for any other.
const Format& formatOfPath(const QString& path);
// The names, as a message lists them: "csv, tsv, xls or pdf".
QString formatNames(const QStringList& extra = {});

// The snapshot written to `path` ("-" standard output) in `format`, the target looked at
// before the work. Throws as the writers do.
void exportSnapshot(const table::GridSnapshot& snap, const QString& path, const Format& format,
                    const Heading& heading = {});

}   // namespace output
