#include "checks/servicedeath_u.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/date_edit.h"
#include "platform/widgets/error_box.h"
#include "shell/report_pane.h"
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace servicedeath_u {

grid::ReportDef servicesAfterDeath()
{
    grid::ReportDef r;
    r.cliName = QStringLiteral("services-after-death");
    r.title = QStringLiteral("ให้บริการคนตาย");
    r.queryName = QStringLiteral("ovst_death");
    r.statement = QStringLiteral("servicedeath_u_ovst_death.sql");
    r.parameters = QStringList{QStringLiteral(":startdate"), QStringLiteral(":enddate")};

    r.columns = grid::readOnlyColumns({
        grid::column(QStringLiteral("เลขที่ผู้ป่วยนอก"), "hn", 104),
        grid::column(QStringLiteral("เลขบัตรประจำตัว"), "cid"),
        grid::column(QStringLiteral("ชื่อ - สกุล"), "ptname"),
        grid::column(QStringLiteral("วันที่ให้บริการ"), "vstdate"),
        grid::column(QStringLiteral("วันที่เสียชีวิต"), "deathday"),
    });
    return r;
}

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
    return grid::boundStatement(connection, servicesAfterDeath(), QStringList{startText, endText});
}

}   // namespace servicedeath_u

Tservicedeath_f::Tservicedeath_f(db::Connection& connection, QWidget* parent)
    : widgets::Form(parent), connection_(connection)
{
    setObjectName(QStringLiteral("servicedeath_f"));
    setWindowTitle(QStringLiteral("ให้บริการคนตาย"));
    setWindowFont(QStringLiteral("MS Sans Serif"), 16);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(57);

    Label1 = new QLabel(QStringLiteral("วันเริ่มต้น"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(16, 18);
    startdate = new widgets::DateEdit(Panel1);
    startdate->setObjectName(QStringLiteral("startdate"));
    startdate->setGeometry(88, 14, 137, 26);
    Label2 = new QLabel(QStringLiteral("วันสิ้นสุด"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(256, 18);
    enddate = new widgets::DateEdit(Panel1);
    enddate->setObjectName(QStringLiteral("enddate"));
    enddate->setGeometry(336, 14, 137, 26);
    Button1 = new QPushButton(QStringLiteral("ค้นหา"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(544, 14, 89, 26);
    QWidget::setTabOrder(startdate, enddate);
    QWidget::setTabOrder(enddate, Button1);
    widgets::connectGuarded(Button1, &QPushButton::clicked, this, &Tservicedeath_f::Button1Click);

    pane_ = new shell::ReportPane(servicedeath_u::servicesAfterDeath(), QStringLiteral("cxGrid1"), connection, this);
    ovst_death = pane_->query();
    cxGrid1 = pane_->grid();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(cxGrid1, 1);
}

void Tservicedeath_f::FormShow()
{
    // nothing runs until the user searches
}

void Tservicedeath_f::Button1Click()
{
    // a date the editor cannot read stops the search with a word, before anything changes
    startdate->requireDate(Label1->text());
    enddate->requireDate(Label2->text());
    // cleared first: a search that fails leaves an empty grid, not the last result
    ovst_death->close();
    // the dates reach the server escaped by the data layer, never as raw editor text
    const QString sql = servicedeath_u::statement(connection_, servicedeath_u::dateText(startdate->date()),
                                                  servicedeath_u::dateText(enddate->date()));
    ovst_death->setSql(sql);
    ovst_death->open();
}

void Tservicedeath_f::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}
