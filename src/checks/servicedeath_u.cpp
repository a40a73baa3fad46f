#include "checks/servicedeath_u.h"
#include "catalog/catalog.h"
#include "panes/report_pane.h"
#include "platform/db/connection.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/date_edit.h"
#include "platform/widgets/error_box.h"
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace servicedeath_u {

QString dateText(const QDate& d)
{
    if (d.isNull())
        return QStringLiteral("0000-00-00");
    // numeric pattern only: no locale enters the text
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString statement(db::Connection& connection, const QString& startText, const QString& endText)
{
    return report::boundStatement(connection, catalog::builtInReport(QStringLiteral("services-after-death")),
                                  QStringList{startText, endText});
}

}   // namespace servicedeath_u

Tservicedeath_f::Tservicedeath_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("servicedeath_f"));
    const report::ReportDef def = catalog::builtInReport(QStringLiteral("services-after-death"));
    setWindowTitle(def.shownCaption());
    setWindowFont(QStringLiteral("MS Sans Serif"), 16);

    auto* rangeBar = new QWidget(this);
    rangeBar->setObjectName(QStringLiteral("Panel1"));
    rangeBar->setFixedHeight(57);

    startLabel_ = new QLabel(QStringLiteral("วันเริ่มต้น"), rangeBar);
    startLabel_->setObjectName(QStringLiteral("Label1"));
    startLabel_->move(16, 18);
    startDate_ = new widgets::DateEdit(rangeBar);
    startDate_->setObjectName(QStringLiteral("startdate"));
    startDate_->setGeometry(88, 14, 137, 26);
    endLabel_ = new QLabel(QStringLiteral("วันสิ้นสุด"), rangeBar);
    endLabel_->setObjectName(QStringLiteral("Label2"));
    endLabel_->move(256, 18);
    endDate_ = new widgets::DateEdit(rangeBar);
    endDate_->setObjectName(QStringLiteral("enddate"));
    endDate_->setGeometry(336, 14, 137, 26);
    auto* searchButton = new QPushButton(QStringLiteral("ค้นหา"), rangeBar);
    searchButton->setObjectName(QStringLiteral("Button1"));
    searchButton->setGeometry(544, 14, 89, 26);
    QWidget::setTabOrder(startDate_, endDate_);
    QWidget::setTabOrder(endDate_, searchButton);
    widgets::connectGuarded(searchButton, &QPushButton::clicked, this, &Tservicedeath_f::search);
    widgets::connectGuarded(startDate_, &widgets::DateEdit::entered, this, &Tservicedeath_f::search);
    widgets::connectGuarded(endDate_, &widgets::DateEdit::entered, this, &Tservicedeath_f::search);

    pane_ = new panes::ReportPane(def, QStringLiteral("cxGrid1"), connection, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rangeBar);
    layout->addWidget(pane_->grid(), 1);
}

void Tservicedeath_f::FormShow()
{
    // nothing runs until the user searches, unless the opener gave the days to show
    if (!startDate_->isEmpty() || !endDate_->isEmpty())
        search();
}

void Tservicedeath_f::runShowHandlersAgain()
{
    widgets::guarded([this] { search(); }, this);
}

void Tservicedeath_f::search()
{
    // a date the editor cannot read, or a range that ends before it begins, stops the search
    // with a word before anything changes
    widgets::DateEdit::requireRange(*startDate_, startLabel_->text(), *endDate_, endLabel_->text());
    // the dates reach the server escaped by the data layer, never as raw editor text; a search
    // that fails leaves an empty grid, not the last result
    pane_->openStatement({servicedeath_u::dateText(startDate_->date()), servicedeath_u::dateText(endDate_->date())});
}

bool Tservicedeath_f::showRange(const QDate& first, const QDate& last)
{
    startDate_->setDate(first);
    endDate_->setDate(last);
    if (firstShowRan())
        widgets::guarded([this] { search(); }, this);
    return true;
}

void Tservicedeath_f::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}
