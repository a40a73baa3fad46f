#pragma once
#include "history/history.h"
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <limits>

namespace history {

// The store's tables, the same names and columns in SQLite and on a server, so that a
// reporting tool reads either. Each store makes its statements from this one description.
enum class Dialect { Sqlite, Server };

struct Column {
    QString name;
    QString sqlite;   // the type and constraints in each dialect
    QString server;
    int since = 1;   // the layout's version that added it (NULL in a store of an earlier one)
};

struct Index {
    QString suffix;   // named ix_<table>_<suffix>
    QStringList columns;
    bool unique = false;
    int since = 1;
};

struct Table {
    QString name;
    QList<Column> columns;
    QList<Index> indexes;
    // CREATE ... IF NOT EXISTS for the table and its indexes, one statement each. On a server
    // the text is utf8mb4_bin, so that names sort by code point and match exactly, as in SQLite.
    // Only what the layout's `version` has, when given (the step that adds the table makes it
    // as that version had it; later steps add the rest).
    QStringList createStatements(Dialect dialect, int version = std::numeric_limits<int>::max()) const;
    // What brings the table of version `from` to `from + 1`: its columns and indexes of that
    // version, one statement each.
    QStringList addedIn(int version, Dialect dialect) const;
};

// ran_at as both stores write it: the local time of the machine that ran the checks.
inline const QString RanAtFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// The widths of the server's text columns; longer values are cut to fit rather than failing
// the run under a strict sql_mode.
constexpr int ClinicWidth = 190;   // an index on utf8mb4 stays within 767 bytes
constexpr int CheckWidth = 64;
constexpr int TitleWidth = 255;
constexpr int KeyWidth = 190;
constexpr int UserWidth = 128;

// The runs: one row per check, clinic and run.
const Table& runsTable();
// The columns of the runs table that a Run holds, in the order of its fields: what is written
// and read back. "clinic, ran_at, ..."
QString runColumns();
// The same columns as a store of layout `version` can give them: NULL for those it lacks.
QString runColumnsAt(int version);
constexpr int RunColumnCount = 13;

// The records each fault check listed at a site, one row per stretch of being listed.
const Table& recordsTable();
// The records set aside as right, one row per site, check and key.
const Table& marksTable();

// The versions of the layout a store has reached, one row each (the store's version is the
// highest). Rows are only added, so programs that share a store never overwrite each other.
const Table& versionTable();

// The layout's version, as this program writes it.
int currentVersion();

// A record's columns as row_text keeps them: a JSON array of [caption, text] pairs.
QString rowToText(const RowText& row);
RowText rowFromText(const QString& text);

// A time as a store keeps it (RanAtFormat, local time) read back. A history holds few distinct
// times and many rows: each text is read once, without a time-zone lookup for every row.
class TimeReader {
public:
    QDateTime operator()(const QString& text);

private:
    QHash<QString, QDateTime> seen_;
};

// A store's layout as found in it.
struct Version {
    int number = 0;   // 0: empty
    bool marked = false;   // false: no version table, as stores were kept before versions
};
// A store without a mark: version 1 (the runs table alone) when it holds the runs table, else
// empty.
Version unmarkedVersion(bool hasRunsTable);
// What brings a store from `found` to the current version: every step still to make, then the
// mark. Empty when it is there and marked, or later: a later program's store is used as it is.
QStringList upgradeStatements(Version found, Dialect dialect);

}   // namespace history
