/*
 * Shows the built-in "undelivered" report in a window with a caption bar above its grid; FormShow
 * reads the rows through the pane.
 */
#include "checks/labornotmap_u.h"
#include "catalog/catalog.h"
#include "panes/report_pane.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/caption_bar.h"
#include <QVBoxLayout>

Tlabornotmap_f::Tlabornotmap_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    const report::ReportDef def = catalog::builtInReport(QStringLiteral("undelivered"));
    const QString caption = def.shownCaption();
    setObjectName(QStringLiteral("labornotmap_f"));
    setWindowTitle(caption);
    setWindowFont(QStringLiteral("Tahoma"), 11);

    // The caption bar repeats the window caption with one trailing blank.
    auto* captionBar = new widgets::CaptionBar(caption + QLatin1Char(' '), this);
    captionBar->setObjectName(QStringLiteral("JvNavPanelHeader1"));
    captionBar->setCaptionFont(QStringLiteral("MS Sans Serif"), 16, true);

    pane_ = new panes::ReportPane(def, QStringLiteral("cxGrid1"), connection, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(captionBar);
    // Stretch factor 1 gives the grid all the height the caption bar leaves.
    layout->addWidget(pane_->grid(), 1);
}

void Tlabornotmap_f::FormShow()
{
    pane_->open();
}
