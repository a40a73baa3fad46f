/*
 * Shows the built-in providers report in one grid that fills the window; FormShow reads its rows
 * and closing frees the window.
 */
#include "checks/provider_u.h"
#include "catalog/catalog.h"
#include "panes/report_pane.h"
#include "platform/grid/data_grid.h"
#include <QVBoxLayout>

Tprovider_f::Tprovider_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("provider_f"));
    const report::ReportDef def = catalog::builtInReport(QStringLiteral("providers"));
    setWindowTitle(def.shownCaption());
    setWindowFont(QStringLiteral("MS Sans Serif"), 16);

    pane_ = new panes::ReportPane(def, QStringLiteral("cxGrid1"), connection, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pane_->grid());
}

void Tprovider_f::FormShow()
{
    pane_->open();
}

void Tprovider_f::FormClose(CloseAction& action)
{
    // Closing frees the window instead of only hiding it.
    action = CloseAction::Free;
}
