#include "checks/maary_u.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "shell/form_registry.h"
#include "shell/index_u.h"
#include <QVBoxLayout>

namespace maary_u {

grid::ReportDef monkStatus()
{
    grid::ReportDef r;
    r.cliName = QStringLiteral("monk-status");
    r.title = QStringLiteral("คำนำหน้าพระ แต่สถานะสภาพ ไม่ใช่ สมณะ");
    r.queryName = QStringLiteral("marry");
    r.statement = QStringLiteral("maary_u_marry.sql");
    auto col = [](const char* name, const QString& caption, const char* field, int width = -1) {
        grid::ColumnDef c;
        c.name = QString::fromLatin1(name);
        c.caption = caption;
        c.field = QString::fromLatin1(field);
        c.width = width;
        c.readOnly = true;
        return c;
    };
    grid::ColumnDef sex = col("cxGrid1DBTableView1Column5", QStringLiteral("เพศ"), "sex", 124);
    sex.lookup = grid::LookupDef{QStringLiteral("c_sex"), QStringLiteral("cancer_sex_id"), QStringLiteral("cancer_sex_name")};
    sex.movable = false;
    grid::ColumnDef status = col("cxGrid1DBTableView1Column6", QStringLiteral("สถานภาพ"), "marrystatus", 168);
    status.lookup = grid::LookupDef{QStringLiteral("marrystatus"), QStringLiteral("code"), QStringLiteral("name")};
    r.columns = {
        col("cxGrid1DBTableView1Column1", QStringLiteral("เลขบัตรประจำตัว"), "cid"),
        col("cxGrid1DBTableView1Column2", QStringLiteral("คำนำหน้า"), "pname"),
        col("cxGrid1DBTableView1Column3", QStringLiteral("ชื่อ"), "fname"),
        col("cxGrid1DBTableView1Column4", QStringLiteral("สกุล"), "lname"),
        sex,
        status,
    };
    // in the order FormShow reads them
    r.lookups = {
        {QStringLiteral("marrystatus"), QStringLiteral("maary_u_marrystatus.sql")},
        {QStringLiteral("c_sex"), QStringLiteral("c_sex.sql")},
    };
    return r;
}

} // namespace maary_u

Tmarry_person::Tmarry_person(QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("marry_person"));
    setWindowTitle(QStringLiteral("คำนำหน้าพระ แต่สถานะสภาพ ไม่ใช่ สมณะ"));
    setWindowFont(QStringLiteral("Tahoma"), 11);

    const grid::ReportDef def = maary_u::monkStatus();
    marry = new db::Query(index_f->MyConnection1, this);
    marry->setObjectName(def.queryName);
    marrystatus = new db::Query(index_f->MyConnection1, this);
    marrystatus->setObjectName(QStringLiteral("marrystatus"));
    c_sex = new db::Query(index_f->MyConnection1, this);
    c_sex->setObjectName(QStringLiteral("c_sex"));

    cxGrid1 = new grid::DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(def.columns);
    cxGrid1->setSource(marry);
    cxGrid1->setLookupSource(QStringLiteral("marrystatus"), marrystatus);
    cxGrid1->setLookupSource(QStringLiteral("c_sex"), c_sex);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGrid1);
}

void Tmarry_person::FormShow()
{
    const grid::ReportDef def = maary_u::monkStatus();
    marry->setSql(grid::statementText(def.statement));
    marry->open();
    marrystatus->setSql(grid::statementText(QStringLiteral("maary_u_marrystatus.sql")));
    marrystatus->open();
    c_sex->setSql(grid::statementText(QStringLiteral("c_sex.sql")));
    c_sex->open();
}

void Tmarry_person::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}

MIDRAS_REGISTER_FORM(Tmarry_person);
