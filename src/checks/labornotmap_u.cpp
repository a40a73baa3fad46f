#include "checks/labornotmap_u.h"
#include "panes/report_pane.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/caption_bar.h"
#include <QVBoxLayout>

namespace labornotmap_u {

report::ReportDef undelivered()
{
    report::ReportDef r;
    r.cliName = QStringLiteral("undelivered");
    r.title = QStringLiteral("หญิงตั้งครรภ์ในเขตรับผิดชอบที่คลอดแล้วแต่สถานะยังไม่คลอด");
    r.queryName = QStringLiteral("labornotmap");
    r.statement = QStringLiteral("labornotmap_u_labornotmap.sql");

    // no column of this grid is marked read-only
    r.columns = {
        table::rowNumberColumn(QStringLiteral("ลำดับ")),
        table::column(QStringLiteral("เลขบัตรประจำตัว"), "cid", 106),
        table::column(QStringLiteral("คำนำหน้า"), "pname"),
        table::column(QStringLiteral("ชื่อ"), "fname"),
        table::column(QStringLiteral("สกุล"), "lname"),
        table::column(QStringLiteral("สถานะการคลอด"), "labor_status_name", 82),
        table::column(QStringLiteral("วันที่คลอด"), "labor_date"),
        table::column(QStringLiteral("อายุครรภ์"), "current_preg_age"),
        table::column(QStringLiteral("สถานบริการที่คลอด"), "name", 141),
    };
    return r;
}

}   // namespace labornotmap_u

Tlabornotmap_f::Tlabornotmap_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    const QString caption = QStringLiteral("หญิงตั้งครรภ์ในเขตรับผิดชอบที่คลอดแล้วแต่สถานะยังไม่คลอด");
    setObjectName(QStringLiteral("labornotmap_f"));
    setWindowTitle(caption);
    setWindowFont(QStringLiteral("Tahoma"), 11);

    auto* captionBar = new widgets::CaptionBar(caption + QLatin1Char(' '), this);
    captionBar->setObjectName(QStringLiteral("JvNavPanelHeader1"));
    captionBar->setCaptionFont(QStringLiteral("MS Sans Serif"), 16, true);

    pane_ = new report::ReportPane(labornotmap_u::undelivered(), QStringLiteral("cxGrid1"), connection, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(captionBar);
    layout->addWidget(pane_->grid(), 1);
}

void Tlabornotmap_f::FormShow()
{
    pane_->open();
}
