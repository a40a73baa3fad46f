#pragma once
#include "history/history.h"
#include <QString>
#include <optional>

class QWidget;

namespace panes {

// Asks why the `count` selected records are right; none when the user gives up. The reason is
// required: OK stays disabled while it is blank.
std::optional<QString> askAcceptReason(QWidget* parent, int count);

// The records the last run found gone: the key, the columns last seen and when; a sentence when
// there are none.
void showResolvedRecords(QWidget* parent, const QString& title, const QString& keyCaption,
                         const QList<history::Record>& records);

}   // namespace panes
