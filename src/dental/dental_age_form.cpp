/*
 * Builds a dental coverage window from a Member. The check's built-in report gives the window
 * title and the grid's query. A caption bar sits over the grid with no margins or spacing, and the
 * grid takes all remaining height. The pane's query is opened from FormShow, not from the
 * constructor.
 */
#include "dental/dental_age_form.h"
#include "catalog/catalog.h"
#include "panes/report_pane.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/caption_bar.h"
#include <QVBoxLayout>

namespace dental {

DentalAgeForm::DentalAgeForm(const Member& member, db::Connection& connection, QWidget* parent)
    : widgets::Form(parent), member_(member)
{
    const report::ReportDef def = catalog::builtInReport(member.check);
    setWindowTitle(def.shownCaption());
    setWindowFont(member.fontFamily, member.fontPixelSize);

    auto* captionBar = new widgets::CaptionBar(member.header, this);
    captionBar->setObjectName(QStringLiteral("JvNavPanelHeader1"));

    pane_ = new panes::ReportPane(def, QStringLiteral("cxGrid1"), connection, this);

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
