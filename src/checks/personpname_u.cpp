#include "checks/personpname_u.h"
#include "checks/sex_lookup.h"
#include "panes/report_pane.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/caption_bar.h"
#include "platform/widgets/page_control.h"
#include <QVBoxLayout>

namespace personpname_u {

namespace {

table::ColumnDef rowNumber()
{
    return table::rowNumberColumn(QStringLiteral("ลำดับ"));
}

table::ColumnDef sexColumn(int width)
{
    return table::lookupColumn(QStringLiteral("เพศ"), "sex", checks::sexLookup(), width);
}

}   // namespace

report::ReportDef personMismatch()
{
    report::ReportDef r;
    r.cliName = QStringLiteral("title-sex-person");
    r.windowCaption = QStringLiteral("คำนำหน้าไม่ตรงเพศ ");
    r.title = QStringLiteral("บัญชี 1 แฟ้ม person");
    r.queryName = QStringLiteral("person");
    r.statement = QStringLiteral("personpname_u_person.sql");
    r.columns = table::readOnlyColumns({
        rowNumber(),
        table::column(QStringLiteral("เลขบัตรประจำตัว"), "cid", 105),
        table::column(QStringLiteral("คำนำหน้า"), "pname"),
        table::column(QStringLiteral("ชื่อ"), "fname"),
        table::column(QStringLiteral("สกุล"), "lname"),
        sexColumn(101),
    });
    r.lookups = {checks::sexQuery()};
    return r;
}

report::ReportDef patientMismatch()
{
    report::ReportDef r;
    r.cliName = QStringLiteral("title-sex-patient");
    r.windowCaption = QStringLiteral("คำนำหน้าไม่ตรงเพศ ");
    r.title = QStringLiteral("ข้อมูลประชากรจาก Patient");
    r.queryName = QStringLiteral("patient");
    r.statement = QStringLiteral("personpname_u_patient.sql");
    r.columns = {
        rowNumber(),
        table::column(QStringLiteral("เลขบัตรประจำตัว"), "cid", 118),
        table::column(QStringLiteral("คำนำหน้าชื่อ"), "pname", 104),
        table::column(QStringLiteral("ชื่อ"), "fname"),
        table::column(QStringLiteral("สกุล"), "lname"),
        sexColumn(109),
        table::column(QStringLiteral("บ้านเลขที่"), "addrpart"),
        table::column(QStringLiteral("หมู่ที่"), "moopart", 120),
    };
    r.lookups = {checks::sexQuery()};
    return r;
}

}   // namespace personpname_u

Tpersonpname_f::Tpersonpname_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("personpname_f"));
    setWindowTitle(QStringLiteral("คำนำหน้าไม่ตรงเพศ "));
    setWindowFont(QStringLiteral("Tahoma"), 11);

    personPane_ = new report::ReportPane(personpname_u::personMismatch(), QStringLiteral("cxGrid1"), connection, this);
    // one sex list serves both grids, read once when the window opens
    db::Query* sexNames = personPane_->lookup(QStringLiteral("c_sex"));
    patientPane_ = new report::ReportPane(personpname_u::patientMismatch(), QStringLiteral("cxGrid2"), connection, this,
                                          {sexNames});

    auto* captionBar = new widgets::CaptionBar(QStringLiteral("ประชากรในเขตรับผิดชอบที่คำนำหน้าชื่อกับเพศข้อมูลขัดกัน"));
    captionBar->setObjectName(QStringLiteral("JvNavPanelHeader1"));

    auto* tabs = new widgets::PageControl;
    tabs->setObjectName(QStringLiteral("PageControl1"));
    tabs->addSheetWith(QStringLiteral("TabSheet1"), personPane_->def().title, personPane_->grid(),
                       [this] { readPersonMismatches(); });
    tabs->addSheetWith(QStringLiteral("TabSheet2"), patientPane_->def().title, patientPane_->grid(),
                       [this] { readPatientMismatches(); });
    tabs->setActiveSheet(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(captionBar);
    layout->addWidget(tabs, 1);
}

void Tpersonpname_f::readPersonMismatches()
{
    personPane_->openStatement();
}

void Tpersonpname_f::readPatientMismatches()
{
    patientPane_->openStatement();
}

void Tpersonpname_f::FormShow()
{
    personPane_->openLookups();
}
