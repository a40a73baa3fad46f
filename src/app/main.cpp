#include "app/cli.h"
#include "catalog/catalog.h"
#include "catalog/check_files.h"
#include "history/configured_store.h"
#include "platform/grid/held_service.h"
#include "platform/gridtools/exported.h"
#include "platform/gridtools/grid_menu.h"
#include "platform/settings/core_dumps.h"
#include "platform/widgets/form.h"
#include "platform/widgets/working_note.h"
#include "shell/index_u.h"
#include <QApplication>
#include <csignal>

int main(int argc, char** argv)
{
    settings::keepPasswordsOutOfCoreDumps();
#ifdef SIGXFSZ
    // A file past the user's size limit (ulimit -f) is then a failed write, reported as any
    // full disk is, rather than the end of the program with a half-written file.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Options ask for the command line: the checks run without a window.
    if (app::isCommandLine(argc, argv))
        return app::runCommandLine(argc, argv, [] { return catalog::installed(catalog::builtIn()); });

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("midras"));
    // no display name: the window manager would add it to every title; the message boxes have
    // a Thai title of their own (widgets::boxTitle)
    widgets::installFontSubstitutions();
    // the windows wait for their statements under the working note, a store's on a server too
    const db::Waiter waiter = widgets::statementWaiter();

    // The main window carries the task-bar button: it is the one top-level window, and the
    // report windows live inside it.
    Tindex_f main(waiter, catalog::installed(catalog::builtIn()));
    // what the windows inside it use: the grids' menu, and the desktop to open an exported file
    gridtools::provideGridMenu(main);
    grid::provide(main, gridtools::FileOpener{gridtools::openOnDesktop});
    // every run of the overview is kept (history.sqlite beside config.ini, or [history])
    main.setHistoryStore(history::configuredStore({}, waiter));
    main.show();
    return app.exec();
}
