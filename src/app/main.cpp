#include "platform/widgets/form.h"
#include "shell/index_u.h"
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("midras"));
    QApplication::setApplicationDisplayName(QStringLiteral("midras"));
    widgets::installFontSubstitutions();

    // The command-line mode (arguments given) branches off here, before any window exists.

    // The main window carries the task-bar button: it is the one top-level window, and the
    // report windows live inside it.
    new Tindex_f;   // sets index_f
    index_f->show();
    const int rc = app.exec();
    delete index_f;
    return rc;
}
