/*
 * Finds the first report pane under a window whose check name matches, ignoring case, and hands it
 * the record key.
 */
#include "panes/record_finder.h"
#include "panes/report_pane.h"
#include <QWidget>

namespace panes {

bool showRecord(QWidget& window, const QString& check, const QString& key)
{
    for (ReportPane* pane : window.findChildren<ReportPane*>())
        if (pane->def().cliName.compare(check, Qt::CaseInsensitive) == 0) {
            pane->showRecord(key);
            return true;
        }
    return false;
}

}   // namespace panes
