/*
 * Builds a check's window from a report definition and an explanation. The explanation sits on top
 * as plain text, with two date boxes below it when the definition has parameters, and a grid fed
 * by a ReportPane fills the rest. FormShow fills empty date boxes with the fiscal year so far by
 * the server's clock, then searches. The search button, Enter in either box, FormShow and
 * showRange all end in search, which opens the pane, passing the two dates as texts when the boxes
 * exist. Whether the boxes exist (startDate_ non-null) is the state every method branches on.
 */
#include "checks/check_u.h"
#include "panes/report_pane.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/date_edit.h"
#include "platform/widgets/error_box.h"
#include "report/fiscal_year.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tcheck_f::Tcheck_f(db::Connection& connection, const report::ReportDef& def, const QString& explanation,
                   QWidget* parent)
    : widgets::Form(parent), connection_(connection)
{
    // The object name carries the command-line name: a cliName of "monk-status" gives
    // check_monk-status_f.
    setObjectName(QStringLiteral("check_%1_f").arg(def.cliName));
    setWindowTitle(def.shownCaption());
    setWindowFont(QStringLiteral("Tahoma"), 16);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    explanationLabel_ = new QLabel(explanation, this);
    explanationLabel_->setObjectName(QStringLiteral("explanationLabel"));
    explanationLabel_->setTextFormat(Qt::PlainText);   // the file's words as written, never markup
    explanationLabel_->setWordWrap(true);
    explanationLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    explanationLabel_->setContentsMargins(6, 6, 6, 6);
    // An empty explanation hides the label, so the grid starts at the top of the window.
    explanationLabel_->setVisible(!explanation.isEmpty());
    layout->addWidget(explanationLabel_);

    // Only a definition with parameters gets date boxes. Otherwise startDate_, endDate_ and their
    // labels stay null, which search and showRange test before touching them.
    if (!def.parameters.isEmpty()) {
        auto* rangeBar = new QWidget(this);
        rangeBar->setObjectName(QStringLiteral("rangeBar"));
        auto* row = new QHBoxLayout(rangeBar);
        row->setContentsMargins(6, 4, 6, 4);
        startLabel_ = new QLabel(QStringLiteral("วันเริ่มต้น"), rangeBar);
        startDate_ = new widgets::DateEdit(rangeBar);
        startDate_->setObjectName(QStringLiteral("startdate"));
        endLabel_ = new QLabel(QStringLiteral("วันสิ้นสุด"), rangeBar);
        endDate_ = new widgets::DateEdit(rangeBar);
        endDate_->setObjectName(QStringLiteral("enddate"));
        auto* searchButton = new QPushButton(QStringLiteral("ค้นหา"), rangeBar);
        searchButton->setObjectName(QStringLiteral("searchButton"));
        for (QWidget* w :
             {static_cast<QWidget*>(startLabel_), static_cast<QWidget*>(startDate_), static_cast<QWidget*>(endLabel_),
              static_cast<QWidget*>(endDate_), static_cast<QWidget*>(searchButton)})
            row->addWidget(w);
        startDate_->setMinimumWidth(137);
        endDate_->setMinimumWidth(137);
        row->addStretch(1);
        QWidget::setTabOrder(startDate_, endDate_);
        QWidget::setTabOrder(endDate_, searchButton);
        // The button click and Enter in either box all lead to the same search, so every path gets
        // the same range check.
        widgets::connectGuarded(searchButton, &QPushButton::clicked, this, &Tcheck_f::search);
        widgets::connectGuarded(startDate_, &widgets::DateEdit::entered, this, &Tcheck_f::search);
        widgets::connectGuarded(endDate_, &widgets::DateEdit::entered, this, &Tcheck_f::search);
        layout->addWidget(rangeBar);
    }

    pane_ = new panes::ReportPane(def, QStringLiteral("cxGrid1"), connection, this);
    layout->addWidget(pane_->grid(), 1);
}

void Tcheck_f::FormShow()
{
    // boxes the opener filled keep their days; F5 comes here too and searches what they hold
    if (startDate_ && startDate_->isEmpty() && endDate_->isEmpty()) {
        // the fiscal year so far by the server's clock, as the overview counts it
        const report::DateRange range = report::fiscalYearSoFar(report::serverDate(connection_));
        startDate_->setDate(range.first);
        endDate_->setDate(range.last);
    }
    // This runs even without date boxes; search then opens the pane with no values.
    search();
}

void Tcheck_f::search()
{
    // No date boxes means the statement takes no dates, so the pane opens plainly.
    if (!startDate_) {
        pane_->open();
        return;
    }
    // a date the box cannot read, or a range that ends before it begins, stops the search
    // with a word before anything changes
    widgets::DateEdit::requireRange(*startDate_, startLabel_->text(), *endDate_, endLabel_->text());
    // The two dates go to the pane as texts, start first, then end.
    pane_->open(report::DateRange{startDate_->date(), endDate_->date()}.texts());
}

// Returns false when the window has no date boxes, so the caller learns the range was not taken.
bool Tcheck_f::showRange(const QDate& first, const QDate& last)
{
    if (!startDate_)
        return false;
    startDate_->setDate(first);
    endDate_->setDate(last);
    // Before the first show, the search is left to FormShow, which finds the boxes filled and
    // keeps these days instead of the fiscal year.
    if (firstShowRan())
        widgets::guarded([this] { search(); }, this);
    return true;
}

void Tcheck_f::FormClose(CloseAction& action)
{
    // Closing frees the window instead of only hiding it.
    action = CloseAction::Free;
}
