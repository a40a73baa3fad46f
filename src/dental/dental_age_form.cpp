#include "dental/dental_age_form.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/caption_bar.h"
#include "report/report_pane.h"
#include <QVBoxLayout>

namespace dental {

QStringList numberedColumns()
{
    QStringList names;
    for (int i = 1; i <= 9; ++i)
        names << QStringLiteral("cxGrid1DBTableView1Column%1").arg(i);
    return names;
}

grid::ReportDef reportDef(const Member& m)
{
    Q_ASSERT(m.columnNames.size() == 9);
    auto column = [&](int i, const QString& caption, const QString& field, int width = -1) {
        return grid::column(m.columnNames.at(i), caption, field, width);
    };

    grid::ReportDef def;
    def.cliName = m.cliName;
    def.title = m.caption;
    def.queryName = m.queryName;
    def.statement = m.statement;
    def.columns = grid::readOnlyColumns({
        grid::rowNumberColumn(m.columnNames.at(0), QStringLiteral("ลำดับ")),
        column(1, QStringLiteral("เลขบัตรประจำตัว"), QStringLiteral("cid")),
        column(2, QStringLiteral("คำนำหน้า"), QStringLiteral("pname")),
        column(3, QStringLiteral("ชื่อ"), QStringLiteral("fname")),
        column(4, QStringLiteral("สกุล"), QStringLiteral("lname")),
        column(5, m.ageCaption, QStringLiteral("age"), m.ageWidth),
        column(6, QStringLiteral("ตรวจช่องปาก 2330011"), QStringLiteral("proced01"), m.oralWidth),
        column(7, QStringLiteral("ฝึกแปรงฟันแบบลงมือปฏิบัติ"), QStringLiteral("proced02"), m.brushingWidth),
        column(8, QStringLiteral("เคลือบ/ทา ฟลูออไรด์เฉพาะที่"), QStringLiteral("proced03"), m.fluorideWidth),
    });
    return def;
}

DentalAgeForm::DentalAgeForm(const Member& member, db::Connection& connection, QWidget* parent)
    : widgets::Form(parent), member_(member)
{
    setWindowTitle(member.caption);
    setWindowFont(member.fontFamily, member.fontPixelSize);

    JvNavPanelHeader1 = new widgets::CaptionBar(member.header, this);
    JvNavPanelHeader1->setObjectName(QStringLiteral("JvNavPanelHeader1"));

    pane_ = new report::ReportPane(reportDef(member), QStringLiteral("cxGrid1"), connection, this);
    cxGrid1 = pane_->grid();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(JvNavPanelHeader1);
    layout->addWidget(cxGrid1, 1);
}

DentalAgeForm::~DentalAgeForm() = default;

db::Query* DentalAgeForm::query() const
{
    return pane_->query();
}

void DentalAgeForm::FormShow()
{
    pane_->open();
}

}   // namespace dental
