/*
 * Builds a check's window: an explanation label above a grid fed by a report pane. FormShow opens
 * the pane with the dates DefaultDates picks for the definition, and closing frees the window.
 */
#include "checks/plain_report_window.h"
#include "platform/grid/data_grid.h"
#include "report/counting.h"
#include "report/report_pane.h"
#include <QLabel>
#include <QVBoxLayout>

Tcheck_f::Tcheck_f(db::Connection& connection, const report::ReportDef& def, const QString& explanation,
                   QWidget* parent)
    : widgets::Form(parent), connection_(connection)
{
    setObjectName(QStringLiteral("check_%1_f").arg(def.cliName));
    setWindowTitle(def.shownCaption());
    setWindowFont(QStringLiteral("Tahoma"), 16);

    explanationLabel_ = new QLabel(explanation, this);
    explanationLabel_->setObjectName(QStringLiteral("explanationLabel"));
    explanationLabel_->setWordWrap(true);
    explanationLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    explanationLabel_->setContentsMargins(6, 6, 6, 6);
    // An empty explanation hides the label, so the grid fills the window.
    explanationLabel_->setVisible(!explanation.isEmpty());

    pane_ = new report::ReportPane(def, QStringLiteral("cxGrid1"), connection, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(explanationLabel_);
    layout->addWidget(pane_->grid(), 1);
}

void Tcheck_f::FormShow()
{
    // a date range: the fiscal year so far by the server's clock
    report::DefaultDates dates;
    // The pane's own definition is passed, so the dates are picked for that statement; the pane
    // then opens with them.
    pane_->open(dates.datesFor(connection_, pane_->def()));
}

void Tcheck_f::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}
