// midras-demo-data: writes a synthetic clinic database (and optionally loads it).
#include "generator.h"
#include "loader.h"
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <optional>

namespace {

// The usage text goes to standard output for --help, and to standard error after any argument
// error.
const char* const kUsage =
    "usage: midras-demo-data [--scale small|large|PERSONS] [--seed N] [--today YYYY-MM-DD]\n"
    "                        [--out DIR] [--load --database NAME [--host H] [--port P]\n"
    "                        [--user U] [--password W] [--replace]]\n"
    "\n"
    "Writes the clinic tables of a synthetic primary-care clinic as tab-separated TIS-620 files\n"
    "(<table>.tsv) and a load.sql for the mariadb client into DIR. The same seed, scale and day\n"
    "give the same data. small: 3,000 persons; large: 60,000 persons, about 600,000 visits.\n"
    "\n"
    "--load   loads the files into database NAME, which must already hold clinic/schema.sql and\n"
    "         clinic/codes.sql; the server must allow LOAD DATA LOCAL. Without --out the files go\n"
    "         to a temporary folder that is removed afterwards. A database whose generated tables\n"
    "         already hold rows is left alone unless --replace is given.\n"
    "--today  the clinic's current day (default: this machine's date); visits end there and the\n"
    "         current fiscal and school years follow its year.\n"
    "The password may also come from MYSQL_PWD.\n";

// Argument errors exit with status 2, while failures during generation or loading return 1 from
// main.
[[noreturn]] void usageError(const QString& message)
{
    std::fprintf(stderr, "midras-demo-data: %s\n\n%s", qPrintable(message), kUsage);
    std::exit(2);
}

}   // namespace

int main(int argc, char** argv)
{
    demo::Options options;
    options.today = QDate::currentDate();
    QString out;
    bool doLoad = false, replace = false;
    demo::Server server;
    // The password is read from the environment first, so a later --password replaces it.
    server.password = qEnvironmentVariable("MYSQL_PWD");

    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // value() takes the next argument by advancing i. When none is left, it exits through
        // usageError, so "--seed" given last prints "--seed needs a value".
        auto value = [&]() -> QString {
            if (i + 1 >= argc)
                usageError(a + QStringLiteral(" needs a value"));
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == QLatin1String("--scale")) {
            const QString v = value();
            // A zero result from personsForScale is treated as a rejected scale.
            options.persons = demo::personsForScale(v);
            if (!options.persons)
                usageError(QStringLiteral(
                               "--scale must be small, large or a number of persons from 100 to 1000000, not \"%1\"")
                               .arg(v));
        } else if (a == QLatin1String("--seed")) {
            const QString v = value();
            bool ok = false;
            // Only a whole unsigned number is accepted. The seed, the scale and --today together
            // fix the generated data.
            options.seed = v.toULongLong(&ok);
            if (!ok)
                usageError(QStringLiteral("--seed must be a whole number, not \"%1\"").arg(v));
        } else if (a == QLatin1String("--today")) {
            const QString v = value();
            options.today = QDate::fromString(v, Qt::ISODate);
            // Both malformed dates and dates before 2018 are rejected.
            if (!options.today.isValid() || options.today.year() < 2018)
                usageError(QStringLiteral("--today must be a date YYYY-MM-DD from 2018 on, not \"%1\"").arg(v));
        } else if (a == QLatin1String("--out")) {
            out = value();
        } else if (a == QLatin1String("--load")) {
            doLoad = true;
        } else if (a == QLatin1String("--replace")) {
            replace = true;
        } else if (a == QLatin1String("--database")) {
            server.database = value();
        } else if (a == QLatin1String("--host")) {
            server.host = value();
        } else if (a == QLatin1String("--port")) {
            const QString v = value();
            bool ok = false;
            server.port = v.toInt(&ok);
            if (!ok || server.port < 1 || server.port > 65535)
                usageError(QStringLiteral("--port must be a port number, not \"%1\"").arg(v));
        } else if (a == QLatin1String("--user")) {
            server.user = value();
        } else if (a == QLatin1String("--password")) {
            server.password = value();
        } else {
            usageError(QStringLiteral("unknown argument \"%1\"").arg(a));
        }
    }
    // These combinations are checked only after all arguments are read, so options may come in any
    // order.
    if (doLoad && server.database.isEmpty())
        usageError(QStringLiteral("--load needs --database"));
    if (!doLoad && out.isEmpty())
        usageError(QStringLiteral("give --out DIR, --load, or both"));

    try {
        // The temporary folder is made only when --out is absent, and it is destroyed when the try
        // block ends, which removes the files after loading.
        std::optional<QTemporaryDir> temp;
        if (out.isEmpty()) {
            temp.emplace();
            if (!temp->isValid())
                throw std::runtime_error("cannot make a temporary folder");
            out = temp->path();
        } else if (!QDir().mkpath(out)) {
            throw std::runtime_error("cannot make the folder " + out.toStdString());
        }
        QElapsedTimer clock;
        clock.start();
        // summary.tables and summary.rows are indexed in parallel, which the report loop below
        // relies on.
        const demo::Summary summary = demo::generate(options, out);
        // load.sql is written even into a temporary folder that will be removed.
        demo::writeLoadScript(out, summary.tables);
        std::fprintf(stderr, "generated %d persons (seed %llu, today %s) in %.1f s:", options.persons,
                     static_cast<unsigned long long>(options.seed), qPrintable(options.today.toString(Qt::ISODate)),
                     double(clock.elapsed()) / 1000);
        for (qsizetype i = 0; i < summary.tables.size(); ++i)
            std::fprintf(stderr, " %s %lld", qPrintable(summary.tables[i]), static_cast<long long>(summary.rows[i]));
        std::fprintf(stderr, "\n");
        if (doLoad) {
            clock.restart();
            // An empty function is passed as progress, so load reports nothing per table.
            demo::load(server, out, summary.tables, replace, {});
            std::fprintf(stderr, "loaded into %s on %s:%d in %.1f s\n", qPrintable(server.database),
                         qPrintable(server.host), server.port, double(clock.elapsed()) / 1000);
        }
    } catch (const std::exception& e) {
        // Any std::exception from generation or loading ends the run with status 1.
        std::fprintf(stderr, "midras-demo-data: %s\n", e.what());
        return 1;
    }
    return 0;
}
