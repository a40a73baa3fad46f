#include "checks/person_u.h"
#include "panes/report_pane.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/page_control.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace person_u {

report::ReportDef population()
{
    report::ReportDef r;
    r.cliName = QStringLiteral("population");
    r.windowCaption = QStringLiteral("ข้อมูลประชากร");
    r.title = QStringLiteral("ประชากรในเขตรับผิดชอบ");
    r.queryName = QStringLiteral("person");
    r.statement = QStringLiteral("person_u_person.sql");
    // an editable screening target column, never narrower than 40
    auto target = [](const QString& caption, const QString& field, int width) {
        table::ColumnDef c = table::column(caption, field, width);
        c.minWidth = 40;
        return c;
    };
    // the sequence column is the statement's own `number`, not a row-number column
    r.columns = table::readOnlyColumns({
        table::column(QStringLiteral("ลำดับ"), "number", 48),
        table::column(QStringLiteral("เลขบัตรประจำตัว"), "cid", 150),
        table::column(QStringLiteral("คำนำหน้า"), "pname", 50),
        table::column(QStringLiteral("ชื่อ"), "fname", 100),
        table::column(QStringLiteral("สกุล"), "lname", 100),
        table::column(QStringLiteral("อายุ"), "age", 30),
    });
    r.columns += table::ColumnDefs{
        target(QStringLiteral("เป้าหมายคัดกรอง Special 9 เดือน"), "specialpp9", 136),
        target(QStringLiteral("เป้าหมายคัดกรอง Special 18 เดือน"), "specialpp18", 159),
        target(QStringLiteral("เป้าหมายคัดกรอง Special 30 เดือน"), "specialpp30", 84),
        target(QStringLiteral("เป้าหมายคัดกรอง Special 42 เดือน"), "specialpp42", 111),
    };
    return r;
}

report::ReportDef invalidCid()
{
    report::ReportDef r;
    r.cliName = QStringLiteral("invalid-cid");
    r.windowCaption = QStringLiteral("ข้อมูลประชากร");
    r.title = QStringLiteral("เลขบัตรประจำตัวไม่ถูกต้อง");
    r.queryName = QStringLiteral("cidnotmap");
    r.statement = QStringLiteral("person_u_cidnotmap.sql");
    r.columns = {
        table::column(QStringLiteral("เลขบัตรประจำตัว"), "cid", 105),
        table::column(QStringLiteral("คำนำหน้า"), "pname"),
        table::column(QStringLiteral("ชื่อ"), "fname"),
        table::column(QStringLiteral("สกุล"), "lname"),
        table::column(QStringLiteral("เพศ"), "SEX"),
    };
    return r;
}

}   // namespace person_u

Tperson_f::Tperson_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("person_f"));
    setWindowTitle(QStringLiteral("ข้อมูลประชากร"));
    setWindowFont(QStringLiteral("MS Sans Serif"), 16);

    populationPane_ = new report::ReportPane(person_u::population(), QStringLiteral("cxGrid1"), connection, this);
    invalidCidPane_ = new report::ReportPane(person_u::invalidCid(), QStringLiteral("cxGrid2"), connection, this);

    auto* tabs = new widgets::PageControl;
    tabs->setObjectName(QStringLiteral("PageControl1"));
    tabs->addSheetWith(QStringLiteral("TabSheet1"), populationPane_->def().title, populationPane_->grid(),
                       [this] { readPopulation(); });
    tabs->addSheetWith(QStringLiteral("TabSheet3"), invalidCidPane_->def().title, invalidCidPane_->grid(),
                       [this] { readInvalidCids(); });
    tabs->setActiveSheet(1);

    auto* countBar = new QWidget;
    countBar->setObjectName(QStringLiteral("Panel2"));
    countBar->setFixedHeight(21);
    auto* countCaption = new QLabel(QStringLiteral("ประชากรในเขตรับผิดชอบ ="), countBar);
    countCaption->setObjectName(QStringLiteral("Label1"));
    populationCount_ = new QLabel(countBar);
    populationCount_->setTextFormat(Qt::PlainText);
    populationCount_->setObjectName(QStringLiteral("numberrow"));
    auto* bar = new QHBoxLayout(countBar);
    bar->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(countCaption);
    bar->addWidget(populationCount_);
    bar->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabs, 1);
    layout->addWidget(countBar);

    // The count follows the population rows the grid shows: empty while they are not loaded
    // (a 0 there would read as an empty area), refreshed by every run of the first tab, and
    // emptied again when the connection closes and takes the rows away.
    const db::Query* population = populationPane_->query();
    connect(population, &db::Query::opened, this, &Tperson_f::showPopulationCount);
    connect(population, &db::Query::closedQuery, this, &Tperson_f::showPopulationCount);
}

void Tperson_f::readInvalidCids()
{
    invalidCidPane_->open();
}

void Tperson_f::readPopulation()
{
    populationPane_->open();
}

void Tperson_f::FormShow()
{
    showPopulationCount();
}

void Tperson_f::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}

void Tperson_f::showPopulationCount()
{
    const db::Query* population = populationPane_->query();
    populationCount_->setText(population->isOpen() ? QString::number(population->recordCount()) : QString());
}
