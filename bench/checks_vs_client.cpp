// Every check: our time from sending the statement to the last row in the model (and to the
// grid over it), run as a window runs it (on the statement thread while the window waits, with
// the working note over it after half a second), against the server's own command-line client running the same text to
// /dev/null, and our peak memory against the size of the result. Prints a Markdown table.
//
// Fairness: our connection is open before the clock starts, so the client's process start-up
// and connect (the median of runs of "SELECT 1") are taken off its times. Client and program
// alternate within each round, so a busy machine slows both alike.
#include "audit/opd_audit.h"
#include "catalog/catalog.h"
#include "catalog/check_files.h"
#include "checks/servicedeath_u.h"
#include "panes/report_runner.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/working_note.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct ClientRun {
    double wall = 0;   // from starting the client to its exit
    double timer = -1;   // the client's own: from sending the statement to the whole result read
    qint64 bytes = 0;   // what it wrote
};

// The client reads the statement from its standard input, in the connection's character set
// (on its command line the text would go as UTF-8 bytes, which a tis620 session misreads).
// Timed: the output goes to /dev/null. Timer: its own timer ("N rows in set (0.123 sec)", taken
// before it prints the rows). Count: the bytes of its plain output.
enum class Mode { Timed, Timer, Count };

double clientSeconds(const QByteArray& text)   // "0.123", "1 min 2.345", "1 hour 2 min 3.456"
{
    const QList<QByteArray> t = text.simplified().split(' ');
    double s = 0;
    for (qsizetype i = 0; i < t.size(); i += 2) {
        const double v = t[i].toDouble();
        const QByteArray unit = i + 1 < t.size() ? t[i + 1] : QByteArray("sec");
        s += v * (unit.startsWith("hour") ? 3600 : unit.startsWith("min") ? 60 : 1);
    }
    return s;
}

ClientRun runClient(const QStringList& baseArgs, const QByteArray& sql, Mode mode)
{
    QProcess p;
    if (mode == Mode::Timed)
        p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("mariadb"), mode == Mode::Timer ? baseArgs + QStringList{QStringLiteral("-vvv")} : baseArgs);
    p.write(sql);
    p.closeWriteChannel();
    ClientRun r;
    QByteArray tail;
    if (mode != Mode::Timed) {
        while (p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(100);
            const QByteArray chunk = p.readAllStandardOutput();
            r.bytes += chunk.size();
            tail = (tail + chunk).right(4096);
        }
    }
    p.waitForFinished(-1);
    r.wall = double(t.nsecsElapsed()) / 1e9;
    const QByteArray rest = p.readAllStandardOutput();
    r.bytes += rest.size();
    tail = (tail + rest).right(4096);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        fprintf(stderr, "the client failed: %s\n", p.readAllStandardError().constData());
        exit(1);
    }
    if (mode == Mode::Timer) {
        // the last "(x sec)" is the statement's own; earlier ones belong to texts before it
        const qsizetype end = tail.lastIndexOf(" sec)");
        const qsizetype start = end < 0 ? -1 : tail.lastIndexOf('(', end);
        if (start < 0) {
            fprintf(stderr, "no timing in the client's output\n");
            exit(1);
        }
        r.timer = clientSeconds(tail.mid(start + 1, end - start - 1));
    }
    return r;
}

}   // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOptions(
        {{QStringLiteral("port"), QStringLiteral("port"), QStringLiteral("PORT"), QStringLiteral("3307")},
         {QStringLiteral("database"), QStringLiteral("database"), QStringLiteral("DB"), QStringLiteral("hosxp_pcu")},
         {QStringLiteral("user"), QStringLiteral("user"), QStringLiteral("USER"), QStringLiteral("root")},
         {QStringLiteral("runs"), QStringLiteral("runs per check"), QStringLiteral("N"), QStringLiteral("3")},
         {QStringLiteral("only"), QStringLiteral("only this check"), QStringLiteral("NAME")},
         {QStringLiteral("from"), QStringLiteral("first date of dated checks (default 1 January)"),
          QStringLiteral("YYYY-MM-DD")},
         {QStringLiteral("to"), QStringLiteral("last date of dated checks (default today)"),
          QStringLiteral("YYYY-MM-DD")}});
    p.process(app);
    const int runs = std::max(1, p.value(QStringLiteral("runs")).toInt());

    // waited for as the windows wait for it
    db::Connection c(widgets::statementWaiter());
    c.setServer(QStringLiteral("127.0.0.1"));
    c.setPort(p.value(QStringLiteral("port")).toInt());
    c.setDatabase(p.value(QStringLiteral("database")));
    c.setUserName(p.value(QStringLiteral("user")));
    c.open();
    const QStringList clientArgs = {QStringLiteral("--no-defaults"),
                                    QStringLiteral("--batch"),
                                    QStringLiteral("-h127.0.0.1"),
                                    QStringLiteral("-P") + p.value(QStringLiteral("port")),
                                    QStringLiteral("-u") + p.value(QStringLiteral("user")),
                                    QStringLiteral("--default-character-set=tis620"),
                                    p.value(QStringLiteral("database"))};
    const double clientStart = median([&] {
        std::vector<double> v;
        for (int i = 0; i < 7; ++i) {
            QThread::msleep(30);
            v.push_back(runClient(clientArgs, "SELECT 1", Mode::Timed).wall);
        }
        return v;
    }());

    // The audit sheets read the sample table: build one first, as the audit window does.
    report::drawSample(c);

    const QDate today = QDate::currentDate();
    const QStringList dates = {
        p.value(QStringLiteral("from")).isEmpty() ? QDate(today.year(), 1, 1).toString(Qt::ISODate)
                                                  : p.value(QStringLiteral("from")),
        p.value(QStringLiteral("to")).isEmpty() ? today.toString(Qt::ISODate) : p.value(QStringLiteral("to"))};

    printf("| check | rows | result bytes | client: own timer s | client: wall less start-up s "
           "| ours: model s | ours: model + grid s | ours − client timer ms | ours / client timer "
           "| ours / client wall | peak extra KiB | peak extra / result |\n");
    printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    // Below this the client's timer (1 ms steps) and the scheduler decide a ratio, not the code.
    const double ratioFloor = 0.005;
    auto ratio = [&](double ours, double theirs) {
        return theirs < ratioFloor ? QByteArray("–") : QByteArray::number(ours / theirs, 'f', 2);
    };
    // Client and ours ran back to back in each round: the median of the rounds' own ratios
    // cancels most of the load that changes from round to round.
    auto pairedRatio = [&](const std::vector<double>& ours, const std::vector<double>& theirs) {
        if (median(theirs) < ratioFloor)
            return QByteArray("–");
        std::vector<double> r;
        for (size_t i = 0; i < ours.size(); ++i)
            r.push_back(ours[i] / std::max(theirs[i], 1e-6));
        return QByteArray::number(median(r), 'f', 2);
    };
    struct Check {
        const report::ReportDef* def = nullptr;
        QString text;
        QByteArray wire;
        qint64 bytes = 0;
        std::vector<double> clientWall, clientTimer, model, gridTimes;
        std::vector<long> peakKb;
        int rows = 0;
    };
    // the program's own checks and the check files beside it (build/checks)
    const QList<report::ReportDef> reports = catalog::installed(catalog::builtIn()).reports();
    std::vector<Check> checks;
    for (const report::ReportDef& def : reports) {
        if (p.isSet(QStringLiteral("only")) && def.cliName != p.value(QStringLiteral("only")))
            continue;
        Check k;
        k.def = &def;
        k.text = report::boundStatement(c, def, def.parameters.isEmpty() ? QStringList() : dates);
        k.wire = c.encode(k.text);
        k.bytes = runClient(clientArgs, k.wire, Mode::Count).bytes;
        checks.push_back(std::move(k));
    }
    if (checks.empty()) {
        fprintf(stderr, "no check of that name\n");
        return 2;
    }

    // Ours for one check: the model, then the grid over it (what a window holds).
    auto runOurs = [&](Check& k, bool measure) {
        // a window of its own, shown and painted before the clock starts, as a window is when
        // its statement runs: the statement's note goes over it, the grid goes in it
        QWidget window;
        window.resize(1000, 600);
        window.show();
        QCoreApplication::processEvents();
        // freed pages of the last run go back first, or reusing them would hide our growth
        malloc_trim(0);
        const long before = statusKb("VmRSS:");
        resetPeak();
        db::Query q(&c, &window);
        q.setSql(k.text);
        q.setReadOnly(k.def->readOnly());   // as a check file runs
        QElapsedTimer t;
        t.start();
        q.open();
        const double model = double(t.nsecsElapsed()) / 1e9;
        grid::DataGrid g(&window);
        g.setColumns(report::columnsFor(*k.def, q));
        g.setSource(&q);
        g.shownRowCount();
        const double withGrid = double(t.nsecsElapsed()) / 1e9;
        if (!measure)
            return;
        k.model.push_back(model);
        k.gridTimes.push_back(withGrid);
        k.peakKb.push_back(statusKb("VmHWM:") - before);
        k.rows = q.recordCount();
    };

    // One untimed round warms the server's caches and ours alike. Then each round runs every
    // check once, client and ours back to back, so a burst of load elsewhere on the machine
    // touches one run of a check rather than all of them. Who goes first alternates, and each
    // timed run waits a moment first: the server is still tearing down the client's last
    // session when the client process has already gone.
    auto settle = [] { QThread::msleep(30); };
    for (Check& k : checks) {
        runClient(clientArgs, k.wire, Mode::Timed);
        runOurs(k, false);
    }
    for (int i = 0; i < runs; ++i) {
        for (Check& k : checks) {
            if (i % 2) {
                settle();
                runOurs(k, true);
            }
            settle();
            k.clientWall.push_back(runClient(clientArgs, k.wire, Mode::Timed).wall - clientStart);
            settle();
            k.clientTimer.push_back(runClient(clientArgs, k.wire, Mode::Timer).timer);
            if (!(i % 2)) {
                settle();
                runOurs(k, true);
            }
        }
    }

    double sumTimer = 0, sumWall = 0, sumModel = 0;
    for (const Check& k : checks) {
        const double wall = std::max(0.0, median(k.clientWall)), timer = median(k.clientTimer);
        const double md = median(k.model), gr = median(k.gridTimes);
        std::vector<double> peaks(k.peakKb.begin(), k.peakKb.end());
        const double peakKb = median(peaks);
        const double b = double(std::max<qint64>(1, k.bytes));
        sumTimer += timer;
        sumWall += wall;
        sumModel += md;
        printf("| %s | %d | %lld | %.3f | %.3f | %.3f | %.3f | %+.1f | %s | %s | %.0f | %.2f |\n",
               qPrintable(k.def->cliName), k.rows, (long long)k.bytes, timer, wall, md, gr, (md - timer) * 1000,
               pairedRatio(k.model, k.clientTimer).constData(), pairedRatio(k.model, k.clientWall).constData(), peakKb,
               peakKb * 1024.0 / b);
    }
    printf("| all of them | | | %.3f | %.3f | %.3f | | %+.1f | %s | %s | | |\n", sumTimer, sumWall, sumModel,
           (sumModel - sumTimer) * 1000, ratio(sumModel, sumTimer).constData(), ratio(sumModel, sumWall).constData());
    printf("\nclient start-up and connect (median of 7 runs of SELECT 1), taken off the client's times: %.3f s\n"
           "times and peak memory are medians of %d rounds; a check's ratios are medians of its rounds' "
           "own ratios, the total's of the sums; no ratio (–) where the client took under %.0f ms\n",
           clientStart, runs, ratioFloor * 1000);
    return 0;
}
