#include "checks/death_u.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/page_control.h"
#include "shell/form_registry.h"
#include "shell/index_u.h"
#include <QVBoxLayout>

MIDRAS_REGISTER_FORM(Tdeath_f);

namespace death_u {

grid::ReportDef deathsLiving()
{
    grid::ReportDef r;
    r.cliName = QStringLiteral("deaths-living");
    r.title = QStringLiteral("ทะเบียนผู้เสียชีวิต");
    r.queryName = QStringLiteral("personnotdeath");
    r.statement = QStringLiteral("death_u_personnotdeath.sql");

    grid::ColumnDef number;
    number.name = QStringLiteral("cxGrid1DBTableView1Column7");
    number.caption = QStringLiteral("ลำดับ");
    number.rowNumber = true;
    r.columns << number;

    auto column = [&r](const char* name, const QString& caption, const char* field, int width) {
        grid::ColumnDef c;
        c.name = QString::fromLatin1(name);
        c.caption = caption;
        c.field = QString::fromLatin1(field);
        c.width = width;
        c.readOnly = true;
        r.columns << c;
    };
    column("cxGrid1DBTableView1Column1", QStringLiteral("เลขบัตรประจำตัว"), "cid", 161);
    column("cxGrid1DBTableView1Column2", QStringLiteral("คำนำหน้า"), "pname", 161);
    column("cxGrid1DBTableView1Column3", QStringLiteral("ชื่อ"), "fname", -1);
    column("cxGrid1DBTableView1Column4", QStringLiteral("สกุล"), "lname", -1);
    column("cxGrid1DBTableView1Column6", QStringLiteral("วันที่เสียชีวิต"), "death_date", -1);
    column("cxGrid1DBTableView1Column5", QStringLiteral("วินิจฉัยสาเหตุการตาย"), "death_diag_1", 200);
    return r;
}

} // namespace death_u

Tdeath_f::Tdeath_f(QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("death_f"));
    setWindowTitle(QStringLiteral("ทะเบียนผู้เสียชีวิต"));
    setWindowFont(QStringLiteral("MS Sans Serif"), 16);

    personnotdeath = new db::Query(index_f->MyConnection1, this);
    personnotdeath->setObjectName(QStringLiteral("personnotdeath"));

    PageControl1 = new widgets::PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFixedHeight(697);

    TabSheet1 = new QWidget;
    cxGrid1 = new grid::DataGrid(TabSheet1);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(death_u::deathsLiving().columns);
    cxGrid1->setSource(personnotdeath);
    auto* sheet = new QVBoxLayout(TabSheet1);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->addWidget(cxGrid1);
    PageControl1->addSheet(QStringLiteral("TabSheet1"), QStringLiteral("บัญชี 1 ยังไม่ตาย"), TabSheet1);
    PageControl1->setActiveSheet(0);

    // aligned to the top at its fixed height; the rest of the window stays empty
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);
    layout->addStretch(1);
}

QString Tdeath_f::cxGrid1DBTableView1Column7GetDataText(int recordIndex)
{
    return QString::number(recordIndex + 1);
}

void Tdeath_f::FormShow()
{
    personnotdeath->setSql(grid::statementText(death_u::deathsLiving().statement));
    personnotdeath->open();
}

void Tdeath_f::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}
