#pragma once
#include "catalog/catalog.h"
#include <QStringList>

namespace catalog {

// The tab that check files go under when they name none.
QString defaultFileTab();

// The folders check files are read from, in order: `checks` beside the program (for every
// user of the machine), then `checks` in the user's settings folder.
QStringList checkFolders();

// `base` with a check for each `.sql` file of `folders` (in order, each folder's files by
// name) after its own: a window with the file's explanation above a grid, a ribbon button
// under the file's tab (made when no tab has that caption), a row of the overview and a name
// for the command line. A file that cannot be used, or whose name is already taken, is left
// out and kept in `problems`; a missing folder holds no checks.
//
// A check file holds header lines, then one SELECT:
//   -- title: <the window caption and overview title; required>
//   -- tab: <the ribbon tab's caption>          -- explain: <what it finds, how to correct it>
//   -- key: <the column that names the record>  -- columns: <captions of the columns, in order>
// Its statement may use :startdate and :enddate, written bare.
Catalog withCheckFiles(Catalog base, const QStringList& folders);

// withCheckFiles over checkFolders().
Catalog installed(Catalog base);

}   // namespace catalog
