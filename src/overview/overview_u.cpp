#include "overview/overview_u.h"
#include "history/history.h"
#include "history/worklist.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/grid/data_grid.h"
#include "platform/text/thai_calendar.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/plain_text.h"
#include "platform/widgets/trend_chart.h"
#include "platform/widgets/working_note.h"
#include "report/counting.h"
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Where a row keeps the days its check counted over.
constexpr int RangeRole = Qt::UserRole + 1;

enum Column {
    TabColumn,
    ButtonColumn,
    TitleColumn,
    RowsColumn,
    OpenColumn,   // listed and not set aside: the work left
    FreshColumn,
    ResolvedColumn,
    AcceptedColumn,
    PreviousColumn,
    ChangeColumn,
    TrendColumn,
    TimeColumn,
    RanColumn,
    ErrorColumn,
    ExplanationColumn,
    Columns
};

// Why the counts of a run differ: the header's tooltips.
const char* const OpenTip = "รายการที่ยังพบในการตรวจครั้งนี้และยังไม่ได้ยืนยันว่าถูกต้อง";
const char* const FreshTip = "รายการที่พบครั้งแรกในการตรวจครั้งนี้";
const char* const ResolvedTip = "รายการที่พบในการตรวจครั้งก่อน แต่ครั้งนี้ไม่พบแล้ว";
const char* const AcceptedTip = "รายการที่ยังพบ แต่ยืนยันแล้วว่าถูกต้อง (ไม่นับเป็นงานค้าง)";

// The colours of a change in open work: fewer is the clinic's progress.
const QColor Fewer(0x1a, 0x7f, 0x37);
const QColor More(0xc0, 0x10, 0x10);

// What the store keeps of one check's count: the keys of a fault check, read only over the
// range its worklist is kept for, so the store can tell new from waiting from gone.
history::Run runOf(const report::ReportDef& def, const report::CheckCount& count, const QDateTime& began)
{
    history::Run r = history::runOfCount(QString(), QString(), began, count);
    r.check = def.cliName;
    r.title = def.title;
    return r;
}

// A count as a number, so that the column sorts by it; none: blank.
QVariant count(int n)
{
    return n >= 0 ? QVariant(n) : QVariant();
}

}   // namespace

Toverview_f::Toverview_f(db::Connection& connection, QList<OverviewRow> rows, QStringList unusableFiles,
                         history::Store* store, QWidget* parent)
    : widgets::Form(parent), connection_(connection), rows_(std::move(rows)), unusableFiles_(std::move(unusableFiles)),
      store_(store)
{
    setObjectName(QStringLiteral("overview_f"));
    setWindowTitle(QStringLiteral("ภาพรวมคุณภาพข้อมูล"));
    setWindowFont(QStringLiteral("Tahoma"), 16);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setTextFormat(Qt::PlainText);   // check titles and the store's errors
    runButton_ = new QPushButton(QStringLiteral("ตรวจใหม่"), this);
    runButton_->setObjectName(QStringLiteral("runButton"));
    top->addWidget(statusLabel_, 1);
    top->addWidget(runButton_);
    layout->addLayout(top);

    // the columns as the grid declares them: caption, width (a trend needs room to be drawn)
    const QList<std::pair<const char*, int>> columns{{"แถบเมนู", 90},     {"ปุ่ม", 110},       {"รายการตรวจ", 240},
                                                     {"จำนวนแถว", 60},   {"ค้างแก้ไข", 60},   {"ใหม่", 50},
                                                     {"แก้แล้ว", 55},      {"ยืนยันแล้ว", 60},   {"ครั้งก่อน", 60},
                                                     {"เปลี่ยนแปลง", 70},  {"แนวโน้ม", 90},    {"เวลาที่ใช้ (วินาที)", 70},
                                                     {"เวลาที่ตรวจ", 150}, {"ข้อผิดพลาด", 150}, {"คำอธิบาย", 400}};
    table::ColumnDefs defs;
    QStringList fields;
    for (const auto& [caption, width] : columns) {
        fields << QStringLiteral("c%1").arg(fields.size());
        table::ColumnDef def = table::column(QString::fromUtf8(caption), fields.last(), width, true);
        if (fields.size() - 1 == TrendColumn)
            def.minWidth = width;
        defs << def;
    }
    table_ = new QStandardItemModel(0, Columns, this);
    table_->setHorizontalHeaderLabels(fields);
    const QList<QPair<int, const char*>> tips{
        {OpenColumn, OpenTip}, {FreshColumn, FreshTip}, {ResolvedColumn, ResolvedTip}, {AcceptedColumn, AcceptedTip}};
    for (const auto& [column, tip] : tips)
        table_->setHeaderData(column, Qt::Horizontal, QString::fromUtf8(tip), Qt::ToolTipRole);
    overviewGrid_ = new grid::DataGrid(this);
    overviewGrid_->setObjectName(QStringLiteral("overviewGrid"));
    overviewGrid_->setColumns(defs);
    overviewGrid_->setSource(table_);
    overviewGrid_->view()->setItemDelegateForColumn(TrendColumn, new widgets::SparkLineDelegate(overviewGrid_->view()));
    // without a store there is no earlier run to compare with
    for (int c = OpenColumn; c <= TrendColumn; ++c)
        overviewGrid_->setColumnHidden(c, store_ == nullptr);
    layout->addWidget(overviewGrid_, 1);

    widgets::connectGuarded(runButton_, &QPushButton::clicked, this, &Toverview_f::runChecks);
    // the trend opens the chart; anywhere else on a row, the check's window
    connect(overviewGrid_->view(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) {
        const QList<int> chosen = overviewGrid_->selectedSourceRows();
        if (chosen.size() != 1)   // a group row
            return;
        const int row = chosen.constFirst(), column = at.column();
        widgets::guarded(
            [this, row, column] {
                if (column == TrendColumn && row < rows_.size()) {
                    if (store_)
                        emit chartRequested(rows_[row].report.cliName, rows_[row].report.title);
                    return;
                }
                openRow(row);
            },
            this);
    });
}

QStandardItem* Toverview_f::item(int row, int column) const
{
    return table_->item(row, column);
}

void Toverview_f::FormShow()
{
    runChecks();
}

void Toverview_f::runChecks()
{
    const int n = int(rows_.size());
    table_->setRowCount(0);
    table_->setRowCount(n + int(unusableFiles_.size()));
    // check files that could not be used: what is wrong, where, below the checks
    for (int k = 0; k < unusableFiles_.size(); ++k) {
        const int i = n + k;
        for (int c = 0; c < Columns; ++c) {
            table_->setItem(i, c, new QStandardItem);
            item(i, c)->setForeground(QColor(0xb0, 0, 0));
        }
        item(i, TitleColumn)->setText(QStringLiteral("ไฟล์รายการตรวจที่ใช้ไม่ได้"));
        item(i, ErrorColumn)->setText(unusableFiles_[k]);
        item(i, ErrorColumn)->setToolTip(widgets::plainToolTip(unusableFiles_[k]));
    }
    for (int i = 0; i < n; ++i) {
        const OverviewRow& row = rows_[i];
        const QStringList texts{row.tabCaption, row.buttonCaption.simplified(), row.report.title};
        for (int c = 0; c < texts.size(); ++c) {
            table_->setItem(i, c, new QStandardItem(texts[c]));
            item(i, c)->setToolTip(widgets::plainToolTip(texts[c]));
        }
        for (int c = RowsColumn; c < Columns; ++c)
            table_->setItem(i, c, new QStandardItem);
        item(i, TitleColumn)->setData(row.windowClass, Qt::UserRole);
        item(i, TitleColumn)->setToolTip(widgets::plainToolTip(row.explanation));
        item(i, ExplanationColumn)->setText(row.explanation);
        item(i, ExplanationColumn)->setToolTip(widgets::plainToolTip(row.explanation));
        for (int c = RowsColumn; c <= TimeColumn; ++c)
            item(i, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (store_)
            item(i, TrendColumn)->setToolTip(QStringLiteral("ดับเบิลคลิกเพื่อดูกราฟ"));
    }
    runButton_->setEnabled(false);
    struct Enable {
        QPushButton* b;
        ~Enable() { b->setEnabled(true); }
    } enable{runButton_};

    widgets::LongWork work(this);   // the note and ยกเลิก for the whole run
    report::DefaultDates dates;   // a date range: the fiscal year so far, asked once
    int failed = 0;
    // what the store keeps: every check that ran, under the time the run began
    const QDateTime began = QDateTime::currentDateTime();
    QList<history::Run> done;
    for (int i = 0; i < n; ++i) {
        const report::ReportDef& def = rows_[i].report;
        statusLabel_->setText(QStringLiteral("กำลังตรวจ %1 จาก %2: %3").arg(i + 1).arg(n).arg(def.title));
        overviewGrid_->showSourceRow(i);   // the row being run, in sight
        report::CheckCount r;
        QStringList range;
        try {
            range = dates.datesFor(connection_, def);
            item(i, TitleColumn)->setData(range, RangeRole);
            // a fault check over the worklist's range lists its keys for the store to follow
            r = report::countRows(connection_, def, range,
                                  store_ != nullptr && history::followsRecords(def, range, range));
        } catch (const db::Cancelled&) {
            for (int k = i; k < n; ++k)
                item(k, ErrorColumn)->setText(QStringLiteral("ไม่ได้ตรวจ (ยกเลิก)"));
            statusLabel_->setText(QStringLiteral("ยกเลิกแล้ว: ตรวจไป %1 จาก %2 รายการ").arg(i).arg(n));
            recordAndCompare(done);
            showFirstRow();
            return;
        } catch (const db::DbError& e) {
            r.ranAt = QDateTime::currentDateTime();
            r.error = e.message();
        }
        if (r.failed())
            ++failed;
        done << runOf(def, r, began);
        item(i, RowsColumn)->setData(count(r.failed() ? -1 : r.rows), Qt::DisplayRole);
        item(i, TimeColumn)->setText(QString::number(double(r.elapsedMs) / 1000.0, 'f', 1));
        item(i, RanColumn)->setText(r.ranAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        item(i, ErrorColumn)->setText(r.error);
        if (r.failed())
            for (int c = 0; c < Columns; ++c)
                item(i, c)->setForeground(QColor(0xb0, 0, 0));
    }
    statusLabel_->setText(failed ? QStringLiteral("ตรวจครบ %1 รายการ ไม่สำเร็จ %2 รายการ").arg(n).arg(failed)
                                 : QStringLiteral("ตรวจครบ %1 รายการ").arg(n));
    recordAndCompare(done);
    showFirstRow();
}

void Toverview_f::recordAndCompare(const QList<history::Run>& done)
{
    if (!store_ || done.isEmpty())
        return;
    // named as the command line names it: one clinic, one name in the store, and the records
    // followed under the same name from every window
    const QString clinic = history::clinicName(connection_);
    QList<history::Run> earlier;
    QString warning;
    try {
        history::Filter f;
        f.clinic = clinic;
        earlier = store_->latest(f, TrendRuns);
    } catch (const history::StoreError& e) {
        warning = e.message();
    }
    QList<history::Run> runs = done;
    for (history::Run& r : runs)
        r.clinic = r.site = clinic;
    try {
        runs = store_->recordRuns(runs);
    } catch (const history::StoreError& e) {
        warning = e.message();
        for (history::Run& r : runs)   // not kept: no worklist moved
            r.open = r.fresh = r.resolved = r.accepted = -1;
    }
    if (!warning.isEmpty()) {
        // the counts stand; only their memory is missing
        statusLabel_->setText(statusLabel_->text() + QStringLiteral("  (บันทึกประวัติไม่ได้: %1)").arg(warning));
        statusLabel_->setToolTip(widgets::plainToolTip(warning));
    }

    QHash<QString, QList<history::Run>> byCheck;   // oldest first
    for (const history::Run& r : std::as_const(earlier))
        byCheck[r.check] << r;
    int open = 0, fresh = 0, resolved = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        const report::ReportDef& def = rows_[i].report;
        const auto now =
            std::find_if(runs.begin(), runs.end(), [&](const history::Run& r) { return r.check == def.cliName; });
        if (now == runs.end())
            continue;
        showWork(i, *now);
        if (now->open >= 0) {
            open += now->open;
            fresh += now->fresh;
            resolved += now->resolved;
        }
        const QList<history::Run> before = byCheck.value(def.cliName);
        QStandardItem* previous = item(i, PreviousColumn);
        QStandardItem* change = item(i, ChangeColumn);
        if (!before.isEmpty()) {
            const history::Run& last = before.last();
            previous->setText(last.failed() ? QStringLiteral("ผิดพลาด") : QString::number(last.openCount()));
            previous->setToolTip(last.ranAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            if (!last.failed() && !now->failed()) {
                const int d = now->openCount() - last.openCount();
                change->setText(d > 0 ? QStringLiteral("+%1").arg(d) : QString::number(d));
                // only faults are work that grows or shrinks; a list's size is neither
                if (d != 0 && def.listsFaults)
                    change->setForeground(d < 0 ? Fewer : More);
            }
        }
        QVariantList trend;
        for (const history::Run& r : before)
            if (!r.failed())
                trend << r.openCount();
        if (!now->failed())
            trend << now->openCount();
        while (trend.size() > TrendRuns)
            trend.removeFirst();
        item(i, TrendColumn)->setData(trend, widgets::SparkLineDelegate::SparkRole);
    }
    if (warning.isEmpty() && std::any_of(runs.begin(), runs.end(), [](const history::Run& r) { return r.open >= 0; }))
        statusLabel_->setText(
            statusLabel_->text()
            + QStringLiteral("  ค้างแก้ไข %1 รายการ (ใหม่ %2, แก้แล้ว %3)").arg(open).arg(fresh).arg(resolved));
}

void Toverview_f::showWork(int row, const history::Run& run)
{
    if (run.open < 0)   // a list, a failure, or a count the store could not keep
        return;
    item(row, OpenColumn)->setData(count(run.open), Qt::DisplayRole);
    item(row, FreshColumn)->setData(count(run.fresh), Qt::DisplayRole);
    item(row, ResolvedColumn)->setData(count(run.resolved), Qt::DisplayRole);
    item(row, AcceptedColumn)->setData(count(run.accepted), Qt::DisplayRole);
    if (run.oldestOpen.isValid())
        item(row, OpenColumn)
            ->setToolTip(QStringLiteral("รายการที่รอนานที่สุดพบครั้งแรกเมื่อ %1").arg(text::thaiDate(run.oldestOpen.date())));
    if (run.blankKeys > 0)
        item(row, OpenColumn)
            ->setToolTip(item(row, OpenColumn)->toolTip()
                         + QStringLiteral("\nนับรวม %1 แถวที่ไม่มีรหัสรายการ (ติดตามไม่ได้)").arg(run.blankKeys));
}

void Toverview_f::openRow(int row)
{
    const QStandardItem* title = item(row, TitleColumn);
    const QString cls = title ? title->data(Qt::UserRole).toString() : QString();
    if (cls.isEmpty())
        return;
    const QStringList range = title->data(RangeRole).toStringList();
    const auto day = [&](int i) {
        return range.size() == 2 ? QDate::fromString(range[i], QStringLiteral("yyyy-MM-dd")) : QDate();
    };
    emit openRequested(cls, day(0), day(1));
}

void Toverview_f::showFirstRow()
{
    // the run followed the rows down; the table from its start once it is done
    overviewGrid_->view()->scrollToTop();
    if (table_->rowCount() > 0)
        overviewGrid_->showSourceRow(0);
}
