/*
 * Shows two built-in reports of title and sex mismatches, one for persons and one for patients, on
 * two tabs under a caption bar. Both grids use one sex-name lookup query, taken from the person
 * pane and handed to the patient pane. FormShow reads that lookup once. Each tab reads its own
 * rows when shown, through openStatement.
 */
#include "checks/personpname_u.h"
#include "catalog/catalog.h"
#include "panes/report_pane.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/caption_bar.h"
#include "platform/widgets/page_control.h"
#include <QVBoxLayout>

Tpersonpname_f::Tpersonpname_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("personpname_f"));
    const report::ReportDef persons = catalog::builtInReport(QStringLiteral("title-sex-person"));
    setWindowTitle(persons.shownCaption());
    setWindowFont(QStringLiteral("Tahoma"), 11);

    personPane_ = new panes::ReportPane(persons, QStringLiteral("cxGrid1"), connection, this);
    // one sex list serves both grids, read once when the window opens
    db::Query* sexNames = personPane_->lookup(QStringLiteral("c_sex"));
    patientPane_ = new panes::ReportPane(catalog::builtInReport(QStringLiteral("title-sex-patient")),
                                         QStringLiteral("cxGrid2"), connection, this, {sexNames});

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
    // Only the statement runs here, leaving the lookups as FormShow read them.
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
