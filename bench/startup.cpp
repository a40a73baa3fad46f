// Start-up to the main window shown: starts this program again N times as a child that does
// what the program's main() does (application, main window, show) and reports, from the child's
// own clock, how long each step took until the first frame of the main window was painted;
// the parent times the whole process, from starting it to hearing that the frame is painted,
// exec and loading of the libraries included. The connection dialog (half a second after start-up) is not waited for.
//
//   startup [--runs N]      (QT_QPA_PLATFORM chooses the display; offscreen when unset)
#include "platform/widgets/form.h"
#include "platform/widgets/working_note.h"
#include "shell/index_u.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

QElapsedTimer sinceMain;

// Tells when the main window's first expose has been handled: by then Qt has painted the
// whole window into its backing store and flushed it.
class App : public QApplication {
public:
    using QApplication::QApplication;
    bool painted = false;
    qint64 paintedNs = 0;
    Tindex_f* main = nullptr;   // the window whose first paint is timed

    bool notify(QObject* receiver, QEvent* e) override
    {
        const bool expose = e->type() == QEvent::Expose;
        const bool r = QApplication::notify(receiver, e);
        if (expose && !painted && main && receiver == main->windowHandle() && main->windowHandle()->isExposed()) {
            painted = true;
            paintedNs = sinceMain.nsecsElapsed();
            quit();
        }
        return r;
    }
};

int child(int argc, char** argv)
{
    App app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("midras"));
    QApplication::setApplicationDisplayName(QStringLiteral("midras"));
    widgets::installFontSubstitutions();
    const qint64 appNs = sinceMain.nsecsElapsed();

    auto* main = new Tindex_f(widgets::statementWaiter());
    app.main = main;
    const qint64 builtNs = sinceMain.nsecsElapsed();
    main->show();
    // showing starts the dialog timer again; the dialog is not part of start-up
    main->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    const qint64 shownNs = sinceMain.nsecsElapsed();

    QTimer::singleShot(10000, &app, [] {
        fprintf(stderr, "startup: the main window was not painted within 10 s\n");
        QCoreApplication::exit(1);
    });
    const int rc = app.exec();
    if (rc == 0)
        printf("painted %lld %lld %lld %lld\n", (long long)appNs, (long long)builtNs, (long long)shownNs,
               (long long)app.paintedNs);
    fflush(stdout);
    app.main = nullptr;
    delete main;
    return rc;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}   // namespace

int main(int argc, char** argv)
{
    sinceMain.start();
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            fprintf(stderr, "usage: startup [--runs N]\n");
            return 2;
        }
    }
    QCoreApplication core(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // the child reads and writes no one's settings
    QTemporaryDir home;
    qputenv("MIDRAS_HOME", QFile::encodeName(home.path()));

    std::vector<double> process, app, built, shown, painted;
    for (int i = 0; i < runs + 1; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        QByteArray out;
        double wall = 0;
        while (!out.contains('\n') && p.waitForReadyRead(20000))
            out += p.readAllStandardOutput();
        wall = double(t.nsecsElapsed()) / 1e6;
        p.waitForFinished(-1);
        out += p.readAllStandardOutput();
        const QList<QByteArray> f = out.trimmed().split(' ');
        if (p.exitCode() != 0 || f.size() != 5 || f[0] != "painted") {
            fprintf(stderr, "startup: the child failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        if (i == 0)
            continue;   // the first start warms the page cache
        app.push_back(double(f[1].toLongLong()) / 1e6);
        built.push_back(double(f[2].toLongLong() - f[1].toLongLong()) / 1e6);
        shown.push_back(double(f[3].toLongLong() - f[2].toLongLong()) / 1e6);
        painted.push_back(double(f[4].toLongLong() - f[3].toLongLong()) / 1e6);
        process.push_back(wall);
    }
    printf("platform %s, median of %d starts (ms)\n", qgetenv("QT_QPA_PLATFORM").constData(), runs);
    printf("| step | ms |\n|---|---:|\n");
    printf("| application object (platform plug-in, fonts) | %.1f |\n", median(app));
    printf("| main window built (ribbon, MDI area) | %.1f |\n", median(built));
    printf("| show (includes the audit window it opens) | %.1f |\n", median(shown));
    printf("| first frame painted | %.1f |\n", median(painted));
    std::vector<double> total;
    for (size_t i = 0; i < app.size(); ++i)
        total.push_back(app[i] + built[i] + shown[i] + painted[i]);
    printf("| main() to first frame | %.1f |\n", median(total));
    printf("| whole process: start (exec, loading libraries) to first frame | %.1f |\n", median(process));
    return 0;
}
