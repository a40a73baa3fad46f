#include "checks/provider_u.h"
#include "checks/sex_lookup.h"
#include "platform/grid/data_grid.h"
#include "report/report_pane.h"
#include <QVBoxLayout>

namespace provider_u {

report::ReportDef providers()
{
    report::ReportDef r;
    r.cliName = QStringLiteral("providers");
    r.title = QStringLiteral("ข้อมูลผู้ให้บริการ");
    r.queryName = QStringLiteral("provider");
    r.statement = QStringLiteral("provider_u_provider.sql");
    grid::ColumnDef birth = grid::column(QStringLiteral("ปีเดือนวันเกิด"), "birth_date", 151);
    birth.movable = false;
    r.columns = grid::readOnlyColumns({
        grid::column(QString(), "cid"),   // no caption: the header reads cid
        grid::column(QStringLiteral("คำนำหน้า"), "pname", 69),
        grid::column(QStringLiteral("ชื่อ"), "fname", 115),
        grid::column(QStringLiteral("สกุล"), "lname", 140),
        grid::lookupColumn(QStringLiteral("เพศ"), "sex", checks::sexLookup(), 78),
        birth,
        // shows the type's name, whatever its caption says
        grid::lookupColumn(QStringLiteral("รหัสประเภทผู้ให้บริการ"), "provider_type_code",
                           {QStringLiteral("provider_type"), QStringLiteral("provider_type_code"),
                            QStringLiteral("provider_type_name")},
                           145),
        grid::column(QStringLiteral("วันที่เริ่มปฏิบัติงาน"), "start_date", 133),
    });
    // in the order FormShow reads them
    r.lookups = {
        checks::sexQuery(),
        {QStringLiteral("provider_type"), QStringLiteral("provider_u_provider_type.sql")},
    };
    return r;
}

}   // namespace provider_u

Tprovider_f::Tprovider_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("provider_f"));
    setWindowTitle(QStringLiteral("ข้อมูลผู้ให้บริการ"));
    setWindowFont(QStringLiteral("MS Sans Serif"), 16);

    pane_ = new report::ReportPane(provider_u::providers(), QStringLiteral("cxGrid1"), connection, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pane_->grid());
}

void Tprovider_f::FormShow()
{
    pane_->open();
}

void Tprovider_f::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}
