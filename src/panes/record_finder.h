#pragma once
#include <QString>

class QWidget;

namespace panes {

// Selects the row of record `key` in the sheet of `check` in `window` and brings it into view:
// at once when the sheet has been read, else as soon as it is. False when the window has no
// sheet of that check.
bool showRecord(QWidget& window, const QString& check, const QString& key);

}   // namespace panes
