#pragma once
#include "catalog/catalog.h"
#include <QStringList>

namespace catalog {

// The tab that check files (and the program's plain checks) go under when they name none.
QString defaultFileTab();

// The folders check files are read from, in order: `checks` beside the program (for every
// user of the machine), then `checks` in the user's settings folder.
QStringList checkFolders();

// A statement file with a check header: the program's own (a resource, kept with the program)
// or a check file the clinic wrote. Both are read by readCheck; the differences are noted.
//
// The header is the file's first lines, each "-- key: value" (or a bare "--"); the statement
// follows it. A value in double quotes keeps its blanks ("OPD Card ").
//   -- title: <the window caption and overview title; required>
//   -- caption: <the window's caption where it differs from the title>
//   -- tab: <the ribbon tab's caption>
//   -- group: <the caption of the ribbon group its button joins; the files of a tab without one
//        share one group>
//   -- explain: <what it finds, how to correct it; lines of it are joined by a blank>
//   -- key: <the column that names the record>
//   -- kind: fault | list   (rows that break a rule, or a list to read through; default fault)
//   -- query: <the object name of the window's query; default check_<name>>
//   -- columns: <captions of the result's columns, in order>
//   -- column: <field> | <caption> | <width> | <options>   (one line a grid column, in order)
//        field # is the row-number column; an empty caption shows the field's name; an empty
//        width is the grid's own. Options, blank-separated: editable, fixed (the user may
//        not move it), min=<width>, lookup=<list>:<key field>:<shown field> (shows the shown
//        field of the row of the lookup <list> whose key field equals the value).
//   -- lookup: <list> | <statement file kept with the program>   (read before the rows)
// The program's own checks only:
//   -- order: <its place in --list, the overview and the workbook>
//   -- parameters: :startdate, :enddate
//   -- owntable: <a table the program makes>   -- missing: <what to say when it is not there>
// A statement may use :startdate and :enddate, bare or as a whole quoted literal (":startdate",
// whose quotes the value keeps), bound the same way for every check. A check file's runs read-only,
// and a result without its key column is an error. The program's own statements are sent as
// written (after the header) and their key is not asked of the result.
struct ReadCheck {
    Check check;
    int order = 0;
    int problemLine = 0;   // 0: the file as a whole
    QString problem;   // empty: a check
};
enum class Origin { Program, Clinic };
ReadCheck readCheck(const QString& path, Origin origin);

// `base` with a check for each `.sql` file of `folders` (in order, each folder's files by
// name) after its own: a window with the file's explanation above a grid, a ribbon button
// under the file's tab (made when no tab has that caption), a row of the overview and a name
// for the command line. A file that cannot be used, or whose name is already taken, is left
// out and kept in `problems`; a missing folder holds no checks.
Catalog withCheckFiles(Catalog base, const QStringList& folders);

// withCheckFiles over checkFolders().
Catalog installed(Catalog base);

}   // namespace catalog
