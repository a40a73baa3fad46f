#include "checks/labornotmap_u.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/caption_bar.h"
#include "shell/form_registry.h"
#include "shell/index_u.h"
#include <QVBoxLayout>

MIDRAS_REGISTER_FORM(Tlabornotmap_f);

namespace labornotmap_u {

grid::ReportDef undelivered()
{
    grid::ReportDef r;
    r.cliName = QStringLiteral("undelivered");
    r.title = QStringLiteral("หญิงตั้งครรภ์ในเขตรับผิดชอบที่คลอดแล้วแต่สถานะยังไม่คลอด");
    r.queryName = QStringLiteral("labornotmap");
    r.statement = QStringLiteral("labornotmap_u_labornotmap.sql");

    grid::ColumnDef number;
    number.name = QStringLiteral("cxGrid1DBTableView1Column1");
    number.caption = QStringLiteral("ลำดับ");
    number.rowNumber = true;
    r.columns << number;

    // no column of this grid is marked read-only
    auto column = [&r](const char* name, const QString& caption, const char* field, int width) {
        grid::ColumnDef c;
        c.name = QString::fromLatin1(name);
        c.caption = caption;
        c.field = QString::fromLatin1(field);
        c.width = width;
        r.columns << c;
    };
    column("cxGrid1DBTableView1Column2", QStringLiteral("เลขบัตรประจำตัว"), "cid", 106);
    column("cxGrid1DBTableView1Column3", QStringLiteral("คำนำหน้า"), "pname", -1);
    column("cxGrid1DBTableView1Column4", QStringLiteral("ชื่อ"), "fname", -1);
    column("cxGrid1DBTableView1Column5", QStringLiteral("สกุล"), "lname", -1);
    column("cxGrid1DBTableView1Column6", QStringLiteral("สถานะการคลอด"), "labor_status_name", 82);
    column("cxGrid1DBTableView1Column7", QStringLiteral("วันที่คลอด"), "labor_date", -1);
    column("cxGrid1DBTableView1Column8", QStringLiteral("อายุครรภ์"), "current_preg_age", -1);
    column("cxGrid1DBTableView1Column9", QStringLiteral("สถานบริการที่คลอด"), "name", 141);
    return r;
}

} // namespace labornotmap_u

Tlabornotmap_f::Tlabornotmap_f(QWidget* parent) : widgets::Form(parent)
{
    const QString caption = QStringLiteral("หญิงตั้งครรภ์ในเขตรับผิดชอบที่คลอดแล้วแต่สถานะยังไม่คลอด");
    setObjectName(QStringLiteral("labornotmap_f"));
    setWindowTitle(caption);
    setWindowFont(QStringLiteral("Tahoma"), 11);

    labornotmap = new db::Query(index_f->MyConnection1, this);
    labornotmap->setObjectName(QStringLiteral("labornotmap"));

    JvNavPanelHeader1 = new widgets::CaptionBar(caption + QLatin1Char(' '), this);
    JvNavPanelHeader1->setObjectName(QStringLiteral("JvNavPanelHeader1"));
    JvNavPanelHeader1->setCaptionFont(QStringLiteral("MS Sans Serif"), 16, true);

    cxGrid1 = new grid::DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(labornotmap_u::undelivered().columns);
    cxGrid1->setSource(labornotmap);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(JvNavPanelHeader1);
    layout->addWidget(cxGrid1, 1);
}

QString Tlabornotmap_f::cxGrid1DBTableView1Column1GetDataText(int recordIndex)
{
    return QString::number(recordIndex + 1);
}

void Tlabornotmap_f::FormShow()
{
    labornotmap->setSql(grid::statementText(labornotmap_u::undelivered().statement));
    labornotmap->open();
}
