/*
 * Builds the trend window of one check at one clinic. Each run the store kept becomes a point of
 * its open count at the time it ran. Failed runs are only counted in the caption.
 */
#include "overview/trend_u.h"
#include "platform/widgets/trend_chart.h"
#include <QLabel>
#include <QVBoxLayout>

Ttrend_f::Ttrend_f(const QString& title, const QString& clinic, const QList<history::Run>& runs, QWidget* parent)
    : widgets::Form(parent)
{
    setObjectName(QStringLiteral("trend_f"));
    setWindowTitle(QStringLiteral("แนวโน้ม: %1").arg(title));
    setWindowFont(QStringLiteral("Tahoma"), 16);

    QList<widgets::TrendPoint> points;
    int failed = 0;
    // Points keep the order of `runs`. For example, three runs with the second failed give two
    // points, while the caption still counts 3 runs and adds 1 failed.
    for (const history::Run& r : runs) {
        if (r.failed())
            ++failed;   // a failed run has no count to draw
        else
            points << widgets::TrendPoint{r.ranAt, r.openCount()};   // the work left, where followed
    }
    QString about = QStringLiteral("%1  หน่วยบริการ %2  ตรวจ %3 ครั้ง").arg(title, clinic).arg(runs.size());
    if (failed)
        about += QStringLiteral(" (ไม่สำเร็จ %1 ครั้ง)").arg(failed);
    auto* label = new QLabel(about, this);
    label->setObjectName(QStringLiteral("aboutLabel"));
    label->setTextFormat(Qt::PlainText);   // a check file's title
    label->setWordWrap(true);
    label->setContentsMargins(6, 6, 6, 6);
    chart_ = new widgets::TrendChart(this);
    chart_->setObjectName(QStringLiteral("trendChart"));
    chart_->setPoints(points);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    // The stretch factor of 1 gives the chart all spare height; the caption keeps only what its
    // wrapped text needs.
    layout->addWidget(chart_, 1);
}

void Ttrend_f::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}
