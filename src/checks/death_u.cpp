#include "checks/death_u.h"
#include "panes/report_pane.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/page_control.h"
#include <QVBoxLayout>

namespace death_u {

report::ReportDef deathsLiving()
{
    report::ReportDef r;
    r.cliName = QStringLiteral("deaths-living");
    r.title = QStringLiteral("ทะเบียนผู้เสียชีวิต");
    r.queryName = QStringLiteral("personnotdeath");
    r.statement = QStringLiteral("death_u_personnotdeath.sql");

    // the row number alone stays editable
    r.columns = table::ColumnDefs{table::rowNumberColumn(QStringLiteral("ลำดับ"))}
        + table::readOnlyColumns({
            table::column(QStringLiteral("เลขบัตรประจำตัว"), "cid", 161),
            table::column(QStringLiteral("คำนำหน้า"), "pname", 161),
            table::column(QStringLiteral("ชื่อ"), "fname"),
            table::column(QStringLiteral("สกุล"), "lname"),
            table::column(QStringLiteral("วันที่เสียชีวิต"), "death_date"),
            table::column(QStringLiteral("วินิจฉัยสาเหตุการตาย"), "death_diag_1", 200),
        });
    return r;
}

}   // namespace death_u

Tdeath_f::Tdeath_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("death_f"));
    setWindowTitle(QStringLiteral("ทะเบียนผู้เสียชีวิต"));
    setWindowFont(QStringLiteral("MS Sans Serif"), 16);

    pane_ = new report::ReportPane(death_u::deathsLiving(), QStringLiteral("cxGrid1"), connection, this);

    auto* registerTabs = new widgets::PageControl(this);
    registerTabs->setObjectName(QStringLiteral("PageControl1"));
    // its height, but never taller than the window, so that its last rows stay in reach
    registerTabs->setMaximumHeight(697);
    registerTabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    registerTabs->addSheetWith(QStringLiteral("TabSheet1"), QStringLiteral("บัญชี 1 ยังไม่ตาย"), pane_->grid());
    registerTabs->setActiveSheet(0);

    // aligned to the top at its fixed height; the rest of the window stays empty
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(registerTabs, 1);
    layout->addStretch(0);
}

void Tdeath_f::FormShow()
{
    pane_->open();
}

void Tdeath_f::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}
