#include "app/history_mode.h"
#include "platform/export/formats.h"
#include "platform/export/text_export.h"
#include "platform/files/safe_file.h"

namespace app {

void printHistory(const Options& o, history::Store& store, const QStringList& checkNames)
{
    history::Filter filter;
    if (!o.check.isEmpty()) {
        // a check removed since still has its runs: a name not known now is looked up as typed
        filter.check = o.check;
        for (const QString& name : checkNames)
            if (sameName(name, o.check))
                filter.check = name;
    }
    filter.clinic = o.clinic.value_or(QString());

    QList<QVariantList> lines;
    for (const history::Run& r : store.read(filter))
        lines << QVariantList{r.clinic,
                              r.ranAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                              r.check,
                              r.title,
                              r.failed() ? QString() : QString::number(r.rows),
                              r.error,
                              QString::number(r.seconds, 'f', 3)};
    const output::Format& format = o.format ? *o.format : *output::formatNamed(QStringLiteral("csv"));
    const QStringList header{QStringLiteral("clinic"), QStringLiteral("ran_at"), QStringLiteral("check"),
                             QStringLiteral("title"),  QStringLiteral("rows"),   QStringLiteral("error"),
                             QStringLiteral("seconds")};
    // as the other CSV outputs: a byte-order mark for CSV, none for TSV
    files::writeStandardOutput(output::toDelimited(header, lines, format.separator, format.bom));
}

}   // namespace app
