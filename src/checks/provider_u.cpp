#include "checks/provider_u.h"
#include "checks/sex_lookup.h"
#include "panes/report_pane.h"
#include "platform/grid/data_grid.h"
#include <QVBoxLayout>

namespace provider_u {

report::ReportDef providers()
{
    report::ReportDef r;
    r.cliName = QStringLiteral("providers");
    r.title = QStringLiteral("ข้อมูลผู้ให้บริการ");
    r.queryName = QStringLiteral("provider");
    r.statement = QStringLiteral("provider_u_provider.sql");
    table::ColumnDef birth = table::column(QStringLiteral("ปีเดือนวันเกิด"), "birth_date", 151);
    birth.movable = false;
    r.columns = table::readOnlyColumns({
        table::column(QString(), "cid"),   // no caption: the header reads cid
        table::column(QStringLiteral("คำนำหน้า"), "pname", 69),
        table::column(QStringLiteral("ชื่อ"), "fname", 115),
        table::column(QStringLiteral("สกุล"), "lname", 140),
        table::lookupColumn(QStringLiteral("เพศ"), "sex", checks::sexLookup(), 78),
        birth,
        // shows the type's name, whatever its caption says
        table::lookupColumn(QStringLiteral("รหัสประเภทผู้ให้บริการ"), "provider_type_code",
                            {QStringLiteral("provider_type"), QStringLiteral("provider_type_code"),
                             QStringLiteral("provider_type_name")},
                            145),
        table::column(QStringLiteral("วันที่เริ่มปฏิบัติงาน"), "start_date", 133),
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
