#include "history/table_layout.h"
#include <functional>

namespace history {

namespace {

// One step of the layout, from its version N to N+1: steps()[N]. A step only adds (tables,
// indexes, columns that may be NULL or have a default), so that a program of an earlier version
// goes on writing a store that a later one has upgraded: a district does not update every
// workstation on one day.
using Step = std::function<QStringList(Dialect)>;

const QList<Step>& steps()
{
    static const QList<Step> all = {
        // 0 -> 1: the runs
        [](Dialect d) { return runsTable().createStatements(d); },
    };
    return all;
}

}   // namespace

QStringList Table::createStatements(Dialect dialect) const
{
    QStringList definitions;
    for (const Column& c : columns)
        definitions << c.name + QLatin1Char(' ') + (dialect == Dialect::Sqlite ? c.sqlite : c.server);
    if (dialect == Dialect::Server) {
        for (const Index& i : indexes)
            definitions
                << QStringLiteral("KEY ix_%1_%2 (%3)").arg(name, i.suffix, i.columns.join(QStringLiteral(", ")));
        return {QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2) DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_bin")
                    .arg(name, definitions.join(QStringLiteral(", ")))};
    }
    QStringList out{
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(name, definitions.join(QStringLiteral(", ")))};
    for (const Index& i : indexes)
        out << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_%2 ON %1 (%3)")
                   .arg(name, i.suffix, i.columns.join(QStringLiteral(", ")));
    return out;
}

const Table& runsTable()
{
    static const Table t{
        QStringLiteral("midras_history"),
        {
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY"),
             QStringLiteral("BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY")},
            {QStringLiteral("clinic"), QStringLiteral("TEXT NOT NULL"),
             QStringLiteral("VARCHAR(%1) NOT NULL").arg(ClinicWidth)},
            {QStringLiteral("ran_at"), QStringLiteral("TEXT NOT NULL"), QStringLiteral("DATETIME(3) NOT NULL")},
            {QStringLiteral("check_name"), QStringLiteral("TEXT NOT NULL"),
             QStringLiteral("VARCHAR(%1) NOT NULL").arg(CheckWidth)},
            {QStringLiteral("title"), QStringLiteral("TEXT NOT NULL"),
             QStringLiteral("VARCHAR(%1) NOT NULL").arg(TitleWidth)},
            {QStringLiteral("row_count"), QStringLiteral("INTEGER"), QStringLiteral("INT NULL")},
            {QStringLiteral("error"), QStringLiteral("TEXT"), QStringLiteral("TEXT NULL")},
            {QStringLiteral("seconds"), QStringLiteral("REAL NOT NULL"), QStringLiteral("DOUBLE NOT NULL")},
        },
        {
            {QStringLiteral("clinic"),
             {QStringLiteral("clinic"), QStringLiteral("check_name"), QStringLiteral("ran_at")}},
            {QStringLiteral("check"), {QStringLiteral("check_name"), QStringLiteral("ran_at")}},
            {QStringLiteral("time"), {QStringLiteral("ran_at")}},
        },
    };
    return t;
}

QString runColumns()
{
    QStringList names;
    for (const Column& c : runsTable().columns)
        if (c.name != QLatin1String("id"))
            names << c.name;
    return names.join(QStringLiteral(", "));
}

const Table& versionTable()
{
    static const Table t{
        QStringLiteral("midras_store_version"),
        {{QStringLiteral("version"), QStringLiteral("INTEGER NOT NULL PRIMARY KEY"),
          QStringLiteral("INT NOT NULL PRIMARY KEY")}},
        {},
    };
    return t;
}

int currentVersion()
{
    return int(steps().size());
}

Version unmarkedVersion(bool hasRunsTable)
{
    return {hasRunsTable ? 1 : 0, false};
}

QStringList upgradeStatements(Version found, Dialect dialect)
{
    if (found.marked && found.number >= currentVersion())
        return {};
    QStringList out;
    for (qsizetype n = qMax(found.number, 0); n < steps().size(); ++n)
        out << steps()[n](dialect);
    out << versionTable().createStatements(dialect);
    out << QStringLiteral("INSERT %1 INTO %2 (version) VALUES (%3)")
               .arg(dialect == Dialect::Sqlite ? QStringLiteral("OR IGNORE") : QStringLiteral("IGNORE"),
                    versionTable().name)
               .arg(currentVersion());
    return out;
}

}   // namespace history
