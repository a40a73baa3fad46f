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

    const QList<history::Run> runs = store.read(filter);
    QList<QVariantList> lines;
    lines.reserve(runs.size());
    // the checks of one run share its time: its text is made once
    QDateTime shownAt;
    QString shownText;
    const auto count = [](int n) { return n < 0 ? QString() : QString::number(n); };
    for (const history::Run& r : runs) {
        if (r.ranAt != shownAt || shownText.isEmpty()) {
            shownAt = r.ranAt;
            shownText = r.ranAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        lines << QVariantList{r.clinic,
                              shownText,
                              r.check,
                              r.title,
                              r.failed() ? QString() : QString::number(r.rows),
                              r.error,
                              QString::number(r.seconds, 'f', 3),
                              count(r.open),
                              count(r.fresh),
                              count(r.resolved),
                              count(r.accepted)};
    }
    const output::Format& format = o.format ? *o.format : *output::formatNamed(QStringLiteral("csv"));
    const QStringList header{QStringLiteral("clinic"),   QStringLiteral("ran_at"),  QStringLiteral("check"),
                             QStringLiteral("title"),    QStringLiteral("rows"),    QStringLiteral("error"),
                             QStringLiteral("seconds"),  QStringLiteral("open"),    QStringLiteral("new"),
                             QStringLiteral("resolved"), QStringLiteral("accepted")};
    // as the other CSV outputs: a byte-order mark for CSV, none for TSV
    files::writeStandardOutput(output::toDelimited(header, lines, format.separator, format.bom));
}

}   // namespace app
