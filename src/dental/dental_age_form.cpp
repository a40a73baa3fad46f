#include "dental/dental_age_form.h"
#include "panes/report_pane.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/caption_bar.h"
#include <QVBoxLayout>

namespace dental {

report::ReportDef reportDef(const Member& m)
{
    report::ReportDef def;
    def.cliName = m.cliName;
    def.title = m.caption;
    def.queryName = m.queryName;
    def.statement = m.statement;
    def.columns = table::readOnlyColumns({
        table::rowNumberColumn(QStringLiteral("ลำดับ")),
        table::column(QStringLiteral("เลขบัตรประจำตัว"), QStringLiteral("cid")),
        table::column(QStringLiteral("คำนำหน้า"), QStringLiteral("pname")),
        table::column(QStringLiteral("ชื่อ"), QStringLiteral("fname")),
        table::column(QStringLiteral("สกุล"), QStringLiteral("lname")),
        table::column(m.ageCaption, QStringLiteral("age"), m.ageWidth),
        table::column(QStringLiteral("ตรวจช่องปาก 2330011"), QStringLiteral("proced01"), m.oralWidth),
        table::column(QStringLiteral("ฝึกแปรงฟันแบบลงมือปฏิบัติ"), QStringLiteral("proced02"), m.brushingWidth),
        table::column(QStringLiteral("เคลือบ/ทา ฟลูออไรด์เฉพาะที่"), QStringLiteral("proced03"), m.fluorideWidth),
    });
    return def;
}

DentalAgeForm::DentalAgeForm(const Member& member, db::Connection& connection, QWidget* parent)
    : widgets::Form(parent), member_(member)
{
    setWindowTitle(member.caption);
    setWindowFont(member.fontFamily, member.fontPixelSize);

    auto* captionBar = new widgets::CaptionBar(member.header, this);
    captionBar->setObjectName(QStringLiteral("JvNavPanelHeader1"));

    pane_ = new report::ReportPane(reportDef(member), QStringLiteral("cxGrid1"), connection, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(captionBar);
    layout->addWidget(pane_->grid(), 1);
}

DentalAgeForm::~DentalAgeForm() = default;

void DentalAgeForm::FormShow()
{
    pane_->open();
}

}   // namespace dental
