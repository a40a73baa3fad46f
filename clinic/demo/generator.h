#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace demo {

struct Options {
    std::uint64_t seed = 1;
    int persons = 3000;
    // "today" of the clinic: visits end here and the current fiscal and school years follow it
    QDate today;
};

// How many rows went into each table, in load order.
struct Summary {
    QStringList tables;
    QList<qint64> rows;
    qint64 rowsOf(const QString& table) const;
};

// The clinic tables the generator fills (the code tables come from clinic/codes.sql).
QStringList generatedTables();
// The column list of a generated table, as its tab-separated file holds them.
QStringList columnsOf(const QString& table);

// Writes <table>.tsv (TIS-620, tab-separated, \N for NULL) for every generated table into
// `folder`, which must exist. Throws std::runtime_error when a file cannot be written.
Summary generate(const Options& options, const QString& folder);

// persons for a --scale word or number; 0 when the text is neither
int personsForScale(const QString& scale);

}   // namespace demo
