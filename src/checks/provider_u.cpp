#include "checks/provider_u.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "shell/form_registry.h"
#include "shell/index_u.h"
#include <QVBoxLayout>

namespace provider_u {

grid::ReportDef providers()
{
    grid::ReportDef r;
    r.cliName = QStringLiteral("providers");
    r.title = QStringLiteral("ข้อมูลผู้ให้บริการ");
    r.queryName = QStringLiteral("provider");
    r.statement = QStringLiteral("provider_u_provider.sql");
    auto col = [](const char* name, const QString& caption, const char* field, int width = -1) {
        grid::ColumnDef c;
        c.name = QString::fromLatin1(name);
        c.caption = caption;
        c.field = QString::fromLatin1(field);
        c.width = width;
        c.readOnly = true;
        return c;
    };
    grid::ColumnDef sex = col("cxGrid1DBTableView1Column5", QStringLiteral("เพศ"), "sex", 78);
    sex.lookup = grid::LookupDef{QStringLiteral("c_sex"), QStringLiteral("cancer_sex_id"), QStringLiteral("cancer_sex_name")};
    grid::ColumnDef birth = col("cxGrid1DBTableView1Column6", QStringLiteral("ปีเดือนวันเกิด"), "birth_date", 151);
    birth.movable = false;
    // shows the type's name, whatever its caption says
    grid::ColumnDef type = col("cxGrid1DBTableView1Column7", QStringLiteral("รหัสประเภทผู้ให้บริการ"), "provider_type_code", 145);
    type.lookup = grid::LookupDef{QStringLiteral("provider_type"), QStringLiteral("provider_type_code"), QStringLiteral("provider_type_name")};
    r.columns = {
        col("cxGrid1DBTableView1Column1", QString(), "cid"),   // no caption: the header reads cid
        col("cxGrid1DBTableView1Column2", QStringLiteral("คำนำหน้า"), "pname", 69),
        col("cxGrid1DBTableView1Column3", QStringLiteral("ชื่อ"), "fname", 115),
        col("cxGrid1DBTableView1Column4", QStringLiteral("สกุล"), "lname", 140),
        sex,
        birth,
        type,
        col("cxGrid1DBTableView1Column8", QStringLiteral("วันที่เริ่มปฏิบัติงาน"), "start_date", 133),
    };
    // in the order FormShow reads them
    r.lookups = {
        {QStringLiteral("c_sex"), QStringLiteral("c_sex.sql")},
        {QStringLiteral("provider_type"), QStringLiteral("provider_u_provider_type.sql")},
    };
    return r;
}

} // namespace provider_u

Tprovider_f::Tprovider_f(QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("provider_f"));
    setWindowTitle(QStringLiteral("ข้อมูลผู้ให้บริการ"));
    setWindowFont(QStringLiteral("MS Sans Serif"), 16);

    const grid::ReportDef def = provider_u::providers();
    provider = new db::Query(index_f->MyConnection1, this);
    provider->setObjectName(def.queryName);
    c_sex = new db::Query(index_f->MyConnection1, this);
    c_sex->setObjectName(QStringLiteral("c_sex"));
    provider_type = new db::Query(index_f->MyConnection1, this);
    provider_type->setObjectName(QStringLiteral("provider_type"));

    cxGrid1 = new grid::DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(def.columns);
    cxGrid1->setSource(provider);
    cxGrid1->setLookupSource(QStringLiteral("c_sex"), c_sex);
    cxGrid1->setLookupSource(QStringLiteral("provider_type"), provider_type);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGrid1);
}

void Tprovider_f::FormShow()
{
    provider->setSql(grid::statementText(provider_u::providers().statement));
    provider->open();
    c_sex->setSql(grid::statementText(QStringLiteral("c_sex.sql")));
    c_sex->open();
    provider_type->setSql(grid::statementText(QStringLiteral("provider_u_provider_type.sql")));
    provider_type->open();
}

void Tprovider_f::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}

MIDRAS_REGISTER_FORM(Tprovider_f);
