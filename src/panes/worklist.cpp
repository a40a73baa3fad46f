/*
 * Makes a fault check's sheet into a worklist. After each search, follow records the run when the
 * grid finds a store and the run follows records, then loads first-seen times and marks into the
 * model the grid shows. A bar under the grid shows the new, waiting and set-aside counts, a toggle
 * for set-aside rows and a button for records the last run resolved. The row menu sets rows aside
 * with a reason or takes them back. A store failure during a search leaves the rows as read and
 * shows the problem; from the menu or button it is thrown as a text::Failure.
 */
#include "panes/worklist.h"
#include "history/following.h"
#include "history/worklist.h"
#include "panes/worklist_dialogs.h"
#include "panes/worklist_model.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/held_service.h"
#include "platform/widgets/error_box.h"
#include "report/counting.h"
#include "report/fiscal_year.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace panes {

// Held on `holder` through grid::provide, where storeFor finds it from a grid.
void provideStore(QObject& holder, history::Store* store)
{
    grid::provide(holder, HistoryService{store});
}

history::Store* storeFor(const QObject* from)
{
    // No service held means no store, and the next follow turns the worklist off.
    const HistoryService* held = grid::provided<HistoryService>(from);
    return held ? held->store : nullptr;
}

namespace {

// When a run began: whole seconds, as the stores keep it, and after every run a window kept
// before, so that two searches in one second are still one after the other.
QDateTime nextRanAt()
{
    // The last time handed out, shared by every worklist in the process.
    static QDateTime last;
    QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds: 10:15:30.700 becomes 10:15:30.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // A second search in the same second, or a clock set back, gets one second after the last:
    // 10:15:30 twice gives 10:15:30, then 10:15:31.
    if (last.isValid() && now <= last)
        now = last.addSecs(1);
    last = now;
    return now;
}

}   // namespace

Worklist::Worklist(const report::ReportDef& def, db::Query* query, db::Connection& connection, grid::DataGrid* grid,
                   QObject* parent)
    : QObject(parent), def_(def), query_(query), connection_(connection), grid_(grid)
{
    model_ = new WorklistModel(query, def.recordKey, this);

    bar_ = new QWidget;
    bar_->setObjectName(QStringLiteral("worklistBar"));
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(6, 2, 6, 2);
    counts_ = new QLabel(bar_);
    counts_->setObjectName(QStringLiteral("worklistCounts"));
    counts_->setTextFormat(Qt::PlainText);
    showMarked_ = new QCheckBox(QStringLiteral("แสดงรายการที่ยืนยันแล้ว"), bar_);
    showMarked_->setObjectName(QStringLiteral("showAcceptedBox"));
    resolvedButton_ = new QPushButton(QStringLiteral("แก้แล้ว"), bar_);
    resolvedButton_->setObjectName(QStringLiteral("resolvedButton"));
    problemLabel_ = new QLabel(bar_);
    problemLabel_->setObjectName(QStringLiteral("storeProblem"));
    problemLabel_->setTextFormat(Qt::PlainText);
    problemLabel_->setStyleSheet(QStringLiteral("color: #b00000"));
    problemLabel_->hide();
    row->addWidget(counts_);
    row->addWidget(showMarked_);
    row->addWidget(resolvedButton_);
    row->addWidget(problemLabel_, 1);
    row->addStretch();
    // Hidden until a search finds a store.
    bar_->hide();
    grid->addBar(bar_);

    connect(showMarked_, &QCheckBox::toggled, this, [this](bool on) {
        model_->setShowMarked(on);
        columnsSet();
    });
    connect(resolvedButton_, &QPushButton::clicked, this,
            [this] { widgets::guarded([this] { showResolved(); }, grid_); });
    // Adds fillMenu's items to the grid's row menu.
    grid::provide(*grid, grid::RowCommands{[this](grid::DataGrid&, QMenu& menu) { fillMenu(menu); }});
}

table::ColumnDefs Worklist::columnsAround(const table::ColumnDefs& base) const
{
    // When active, the status and first-seen columns come first, then the base columns, then the
    // reason; 5 base columns give 8.
    if (!active_)
        return base;
    table::ColumnDefs out{table::column(QStringLiteral("สถานะ"), WorklistModel::StatusField, 60, true),
                          table::column(QStringLiteral("พบครั้งแรก"), WorklistModel::FirstSeenField, 90, true)};
    out << base << table::column(QStringLiteral("เหตุผลที่ยืนยัน"), WorklistModel::ReasonField, 220, true);
    return out;
}

void Worklist::columnsSet()
{
    // The reason column is found by field, since its position depends on the base columns.
    const table::ColumnDefs& shown = grid_->columns();
    for (int c = 0; c < shown.size(); ++c)
        if (shown[c].field == WorklistModel::ReasonField)
            grid_->setColumnHidden(c, !model_->showsMarked());
}

void Worklist::follow(const QStringList& values, double seconds, const std::function<history::RowText(int)>& rowText)
{
    history::Store* store = storeFor(grid_);
    const bool wasActive = active_;
    // Active follows whether a store is found at this search. columnsChanged is emitted only when
    // that flips.
    active_ = store != nullptr;
    bar_->setVisible(active_);
    if (active_ != wasActive)
        emit columnsChanged();
    if (!store) {
        // This returns before showCounts; the bar is hidden anyway.
        model_->clearState();
        return;
    }
    site_ = history::clinicName(connection_);
    try {
        QStringList keptRange;   // the days the worklist is kept over, as the overview counts
        // Checks with parameters are kept over the fiscal year so far by the server's date. That
        // range goes to followsRecords with the search's values.
        if (!def_.parameters.isEmpty())
            keptRange = report::fiscalYearSoFar(report::serverDate(connection_)).texts();
        QDateTime ranAt = nextRanAt();
        QHash<QString, QDateTime> firstSeen;
        bool recorded = false;
        if (history::followsRecords(def_, values, keptRange)) {
            history::Run run;
            run.clinic = run.site = site_;
            run.ranAt = ranAt;
            run.check = def_.cliName;
            run.title = def_.title;
            run.rows = query_->recordCount();
            run.seconds = seconds;
            run.follows = true;
            // Each distinct key once, with the first query row that lists it; blank keys go to
            // blankKeys.
            const report::DistinctKeys listed = report::distinctKeys(model_->queryKeys());
            run.blankKeys = listed.blank;
            run.listed.reserve(listed.keys.size());
            // the store makes a row's text only for a record it does not hold or whose values
            // changed; the rest are told apart by the hash of the values as read
            for (qsizetype i = 0; i < listed.keys.size(); ++i) {
                history::Listed& l = run.listed.emplace_back(listed.keys[i]);
                l.sourceRow = listed.firstRows[i];
                l.rowHash = history::stableHash(query_->rowBytes(l.sourceRow));
            }
            run.rowOf = rowText;
            const QList<history::Run> kept = store->recordRuns({run});
            // The time the store kept is used, so model and store agree. A run not kept leaves
            // `recorded` false.
            if (!kept.isEmpty() && kept.first().ranAt.isValid()) {
                ranAt = kept.first().ranAt;
                // after the run the open records are the ones it listed
                firstSeen.reserve(kept.first().listed.size());
                for (const history::Listed& l : kept.first().listed)
                    if (l.firstSeen.isValid())
                        firstSeen.insert(l.key, l.firstSeen);
                recorded = true;
            }
        }
        // Without a recorded run, first-seen times come from the records the store holds open.
        if (!recorded)
            for (const history::Record& r : store->openRecords(site_, def_.cliName))
                firstSeen.insert(r.key, r.firstSeen);
        model_->setState(ranAt, std::move(firstSeen), store->marks(site_, def_.cliName));
        resolved_ = int(store->resolvedByLastRun(site_, def_.cliName).size());
        setProblem(QString());
    } catch (const history::StoreError& e) {
        model_->clearState();
        resolved_ = 0;
        setProblem(e.message());
    } catch (const db::DbError& e) {   // the server's date, for the days the worklist is kept over
        model_->clearState();
        resolved_ = 0;
        setProblem(e.message());
    }
    showCounts();
}

void Worklist::setProblem(const QString& problem)
{
    problem_ = problem;
    problemLabel_->setText(
        problem.isEmpty() ? QString() : QStringLiteral("บันทึกหรืออ่านสถานะรายการไม่ได้ รายการที่แสดงยังครบ: ") + problem);
    problemLabel_->setToolTip(problem);
    problemLabel_->setVisible(!problem.isEmpty());
}

void Worklist::showCounts()
{
    const int marked = model_->markedRows();
    // With a problem the counts are blank and the button disabled, as both would come from the
    // failed store.
    counts_->setText(problem_.isEmpty() ? QStringLiteral("ใหม่ %1  ค้าง %2  ยืนยันแล้ว %3")
                                              .arg(model_->statusCount(history::NewStatus))
                                              .arg(model_->statusCount(history::WaitingStatus))
                                              .arg(marked)
                                        : QString());
    resolvedButton_->setText(QStringLiteral("แก้แล้ว %1 รายการ").arg(resolved_));
    resolvedButton_->setEnabled(problem_.isEmpty());
}

QStringList Worklist::selectedKeys(bool marked) const
{
    QStringList out;
    for (int row : grid_->selectedSourceRows()) {
        const QString key = model_->keyAt(row);
        // Skips rows without a key and repeated keys, so two selected rows of one record give one
        // key. `marked` picks set-aside rows or open ones.
        if (!key.isEmpty() && model_->isMarked(row) == marked && !out.contains(key))
            out << key;
    }
    return out;
}

void Worklist::fillMenu(QMenu& menu)
{
    // Nothing is added while inactive or after a store failure.
    if (!active_ || !problem_.isEmpty())
        return;
    const QStringList open = selectedKeys(false);
    const QStringList marked = selectedKeys(true);
    menu.addSeparator();
    QAction* acceptItem = menu.addAction(QStringLiteral("ยืนยันว่าถูกต้อง..."));
    acceptItem->setObjectName(QStringLiteral("acceptRows"));
    acceptItem->setEnabled(!open.isEmpty());
    // the dialog once the menu has closed: while it is up, a click would still go to the menu
    connect(acceptItem, &QAction::triggered, this, [this, open] {
        QMetaObject::invokeMethod(
            this,
            [this, open] {
                widgets::guarded(
                    [this, open] {
                        // A cancelled dialog gives no reason, and nothing is accepted.
                        if (const std::optional<QString> reason = askAcceptReason(grid_, int(open.size())))
                            this->accept(open, *reason);
                    },
                    grid_);
            },
            Qt::QueuedConnection);
    });
    if (!marked.isEmpty()) {
        QAction* unacceptItem = menu.addAction(QStringLiteral("ยกเลิกการยืนยัน"));
        unacceptItem->setObjectName(QStringLiteral("unacceptRows"));
        connect(unacceptItem, &QAction::triggered, this,
                [this, marked] { widgets::guarded([this, marked] { this->unaccept(marked); }, grid_); });
    }
}

void Worklist::accept(const QStringList& keys, const QString& reason)
{
    history::Store* store = storeFor(grid_);
    if (!store || keys.isEmpty())
        return;
    try {
        store->accept(site_, def_.cliName, keys, reason, history::operatingSystemUser(), QDateTime::currentDateTime());
    } catch (const history::StoreError& e) {
        // Rethrown as Failure. The marks are then not read again.
        throw text::Failure(QStringLiteral("บันทึกการยืนยันไม่ได้: ") + e.message());
    }
    refreshMarks(*store);
}

void Worklist::unaccept(const QStringList& keys)
{
    history::Store* store = storeFor(grid_);
    if (!store || keys.isEmpty())
        return;
    try {
        store->unaccept(site_, def_.cliName, keys);
    } catch (const history::StoreError& e) {
        throw text::Failure(QStringLiteral("ยกเลิกการยืนยันไม่ได้: ") + e.message());
    }
    refreshMarks(*store);
}

void Worklist::refreshMarks(history::Store& store)
{
    try {
        // Marks are read back after each change, so the model shows what the store holds.
        model_->setMarks(store.marks(site_, def_.cliName));
    } catch (const history::StoreError& e) {
        throw text::Failure(QStringLiteral("อ่านรายการที่ยืนยันแล้วไม่ได้: ") + e.message());
    }
    showCounts();
}

void Worklist::showMarkedRows()
{
    // Checking the box emits toggled when it was off, so the model and reason column change as for
    // a click.
    showMarked_->setChecked(true);
}

void Worklist::showResolved()
{
    QList<history::Record> records;
    // Without a store, or before any search has set site_, the dialog opens with no records.
    if (history::Store* store = storeFor(grid_); store && !site_.isEmpty()) {
        try {
            records = store->resolvedByLastRun(site_, def_.cliName);
        } catch (const history::StoreError& e) {
            throw text::Failure(QStringLiteral("อ่านรายการที่แก้แล้วไม่ได้: ") + e.message());
        }
    }
    showResolvedRecords(grid_, def_.title, def_.recordKey, records);
}

}   // namespace panes
