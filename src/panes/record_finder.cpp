#include "panes/record_finder.h"

namespace panes {

bool showRecord(QWidget&, const QString&, const QString&)
{
    return false;   // placeholder until the sheets follow records
}

}   // namespace panes
