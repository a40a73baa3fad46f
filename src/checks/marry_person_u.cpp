/*
 * Shows the built-in monk-status report in a single grid that fills the window, read by FormShow
 * and freed on close.
 */
#include "checks/marry_person_u.h"
#include "catalog/catalog.h"
#include "panes/report_pane.h"
#include "platform/grid/data_grid.h"
#include <QVBoxLayout>

Tmarry_person::Tmarry_person(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("marry_person"));
    // The caption comes from the catalog's definition, so the window title follows the report.
    const report::ReportDef def = catalog::builtInReport(QStringLiteral("monk-status"));
    setWindowTitle(def.shownCaption());
    setWindowFont(QStringLiteral("Tahoma"), 11);

    pane_ = new panes::ReportPane(def, QStringLiteral("cxGrid1"), connection, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pane_->grid());
}

void Tmarry_person::FormShow()
{
    pane_->open();
}

void Tmarry_person::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}
