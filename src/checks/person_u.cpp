/*
 * Shows two built-in reports, the population and invalid citizen IDs, on two tabs, with a bar
 * under them giving the population's row count. Each tab reads its rows when it is shown, through
 * readPopulation and readInvalidCids. The count label and both tab captions follow the panes'
 * query signals. On opened they write the row count, and on closedQuery they drop it, so no figure
 * outlives the rows it counts.
 */
#include "checks/person_u.h"
#include "catalog/catalog.h"
#include "panes/report_pane.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/page_control.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

Tperson_f::Tperson_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("person_f"));
    const report::ReportDef populationDef = catalog::builtInReport(QStringLiteral("population"));
    setWindowTitle(populationDef.shownCaption());
    setWindowFont(QStringLiteral("MS Sans Serif"), 16);

    populationPane_ = new panes::ReportPane(populationDef, QStringLiteral("cxGrid1"), connection, this);
    invalidCidPane_ = new panes::ReportPane(catalog::builtInReport(QStringLiteral("invalid-cid")),
                                            QStringLiteral("cxGrid2"), connection, this);

    // No parent is given here; adding it to the window's layout below reparents it.
    auto* tabs = new widgets::PageControl;
    tabs->setObjectName(QStringLiteral("PageControl1"));
    // The last argument runs on each showing of the sheet, so the tab reads its rows, not
    // FormShow.
    tabs->addSheetWith(QStringLiteral("TabSheet1"), populationPane_->def().title, populationPane_->grid(),
                       [this] { readPopulation(); });
    tabs->addSheetWith(QStringLiteral("TabSheet3"), invalidCidPane_->def().title, invalidCidPane_->grid(),
                       [this] { readInvalidCids(); });
    // the population first, with its count: the reason the window is opened
    tabs->setActiveSheet(0);

    auto* countBar = new QWidget;
    countBar->setObjectName(QStringLiteral("Panel2"));
    // A fixed height of 21 keeps the bar to one line while the tabs take the rest.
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
    // each tab's caption carries the rows it read, and only while it holds them
    const QList<panes::ReportPane*> sheets{populationPane_, invalidCidPane_};
    // The index is the sheet's position in the order added: 0 for the population, 1 for invalid
    // CIDs.
    for (int index = 0; index < sheets.size(); ++index) {
        const panes::ReportPane* pane = sheets[index];
        const db::Query* query = pane->query();
        const QString title = pane->def().title;
        // The caption is rebuilt from the stored title on each signal. With the query open on 1200
        // rows it reads "title (1200)"; once closed, just "title".
        const auto caption = [tabs, index, query, title] {
            tabs->setTabText(index,
                             query->isOpen() ? QStringLiteral("%1 (%2)").arg(title).arg(query->recordCount()) : title);
        };
        // The tab control is the context object, so these connections end when it is destroyed.
        connect(query, &db::Query::opened, tabs, caption);
        connect(query, &db::Query::closedQuery, tabs, caption);
    }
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
    // Shows the count the query holds at this moment: a number if it is open, empty if not.
    showPopulationCount();
}

void Tperson_f::FormClose(CloseAction& action)
{
    // Closing frees the window instead of only hiding it.
    action = CloseAction::Free;
}

void Tperson_f::showPopulationCount()
{
    const db::Query* population = populationPane_->query();
    // An open query with no rows shows 0; a closed one shows nothing.
    populationCount_->setText(population->isOpen() ? QString::number(population->recordCount()) : QString());
}
