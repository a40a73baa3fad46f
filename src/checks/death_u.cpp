#include "checks/death_u.h"
#include "catalog/catalog.h"
#include "panes/report_pane.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/page_control.h"
#include <QVBoxLayout>

Tdeath_f::Tdeath_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("death_f"));
    const report::ReportDef def = catalog::builtInReport(QStringLiteral("deaths-living"));
    setWindowTitle(def.shownCaption());
    setWindowFont(QStringLiteral("MS Sans Serif"), 16);

    pane_ = new panes::ReportPane(def, QStringLiteral("cxGrid1"), connection, this);

    auto* registerTabs = new widgets::PageControl(this);
    registerTabs->setObjectName(QStringLiteral("PageControl1"));
    // its height, but never taller than the window, so that its last rows stay in reach
    registerTabs->setMaximumHeight(697);
    registerTabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    registerTabs->addSheetWith(QStringLiteral("TabSheet1"), QStringLiteral("บัญชี 1 ยังไม่ตาย"), pane_->grid());
    registerTabs->setActiveSheet(0);

    // aligned to the top at its fixed height; the rest of the window stays empty
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(registerTabs, 1);
    layout->addStretch(0);
}

void Tdeath_f::FormShow()
{
    pane_->open();
}

void Tdeath_f::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}
