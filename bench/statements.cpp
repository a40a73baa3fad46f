// The statement texts the command line sends for checks, as the server receives them (in the
// connection's character set, dates of the fiscal year so far bound as `--check all` binds
// them), each ended by ";" and a line break: what bench/cli-vs-client gives the server's own
// client to run.
//
//   statements --port P --database DB --user U --password-file FILE (all | NAME...)
#include "catalog/catalog.h"
#include "catalog/check_files.h"
#include "platform/db/connection.h"
#include "report/counting.h"
#include "report/report_def.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addOptions(
        {{QStringLiteral("host"), QStringLiteral("server"), QStringLiteral("HOST"), QStringLiteral("127.0.0.1")},
         {QStringLiteral("port"), QStringLiteral("port"), QStringLiteral("PORT"), QStringLiteral("3307")},
         {QStringLiteral("database"), QStringLiteral("database"), QStringLiteral("DB"), QStringLiteral("hosxp_pcu")},
         {QStringLiteral("user"), QStringLiteral("user"), QStringLiteral("USER"), QStringLiteral("root")},
         {QStringLiteral("password-file"), QStringLiteral("first line: the password"), QStringLiteral("FILE")}});
    p.addPositionalArgument(QStringLiteral("checks"), QStringLiteral("all, or the checks' names"));
    p.process(app);

    db::Connection c;
    c.setServer(p.value(QStringLiteral("host")));
    c.setPort(p.value(QStringLiteral("port")).toInt());
    c.setDatabase(p.value(QStringLiteral("database")));
    c.setUserName(p.value(QStringLiteral("user")));
    if (p.isSet(QStringLiteral("password-file"))) {
        QFile f(p.value(QStringLiteral("password-file")));
        if (!f.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "statements: cannot read the password file\n");
            return 2;
        }
        c.setPassword(QString::fromUtf8(f.readLine()).trimmed());
    }
    try {
        c.open();
        const QStringList wanted = p.positionalArguments();
        const bool all = wanted == QStringList{QStringLiteral("all")};
        report::DefaultDates fiscalYear;
        int found = 0;
        for (const catalog::Check& check : catalog::installed(catalog::builtIn()).checks) {
            if (!all && !wanted.contains(check.name))
                continue;
            ++found;
            const report::ReportDef& def = check.report;
            const QByteArray text = c.encode(report::boundStatement(c, def, fiscalYear.datesFor(c, def)));
            fwrite(text.constData(), 1, size_t(text.size()), stdout);
            fputs(text.trimmed().endsWith(';') ? "\n" : ";\n", stdout);
        }
        if (found == 0) {
            fprintf(stderr, "statements: no such check\n");
            return 2;
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "statements: %s\n", e.what());
        return 1;
    }
    return 0;
}
