#include "overview/overview_u.h"
#include "platform/db/db_error.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/working_note.h"
#include "report/counting.h"
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Where a row keeps the days its check counted over.
constexpr int RangeRole = Qt::UserRole + 1;

enum Column {
    TabColumn,
    ButtonColumn,
    TitleColumn,
    RowsColumn,
    TimeColumn,
    RanColumn,
    ErrorColumn,
    ExplanationColumn,
    Columns
};

}   // namespace

Toverview_f::Toverview_f(db::Connection& connection, QList<OverviewRow> rows, QStringList unusableFiles,
                         QWidget* parent)
    : widgets::Form(parent), connection_(connection), rows_(std::move(rows)), unusableFiles_(std::move(unusableFiles))
{
    setObjectName(QStringLiteral("overview_f"));
    setWindowTitle(QStringLiteral("ภาพรวมคุณภาพข้อมูล"));
    setWindowFont(QStringLiteral("Tahoma"), 16);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    runButton_ = new QPushButton(QStringLiteral("ตรวจใหม่"), this);
    runButton_->setObjectName(QStringLiteral("runButton"));
    top->addWidget(statusLabel_, 1);
    top->addWidget(runButton_);
    layout->addLayout(top);

    overviewGrid_ = new QTableWidget(0, Columns, this);
    overviewGrid_->setObjectName(QStringLiteral("overviewGrid"));
    overviewGrid_->setHorizontalHeaderLabels({QStringLiteral("แถบเมนู"), QStringLiteral("ปุ่ม"),
                                              QStringLiteral("รายการตรวจ"), QStringLiteral("จำนวนแถว"),
                                              QStringLiteral("เวลาที่ใช้ (วินาที)"), QStringLiteral("เวลาที่ตรวจ"),
                                              QStringLiteral("ข้อผิดพลาด"), QStringLiteral("คำอธิบาย")});
    overviewGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    overviewGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    overviewGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    overviewGrid_->verticalHeader()->setVisible(false);
    overviewGrid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(overviewGrid_, 1);

    widgets::connectGuarded(runButton_, &QPushButton::clicked, this, &Toverview_f::runChecks);
    connect(overviewGrid_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { widgets::guarded([this, row] { openRow(row); }, this); });
}

void Toverview_f::FormShow()
{
    runChecks();
}

void Toverview_f::runChecks()
{
    const int n = int(rows_.size());
    overviewGrid_->setRowCount(0);
    overviewGrid_->setRowCount(n + int(unusableFiles_.size()));
    // check files that could not be used: what is wrong, where, below the checks
    for (int k = 0; k < unusableFiles_.size(); ++k) {
        const int i = n + k;
        for (int c = 0; c < Columns; ++c) {
            overviewGrid_->setItem(i, c, new QTableWidgetItem);
            overviewGrid_->item(i, c)->setForeground(QColor(0xb0, 0, 0));
        }
        overviewGrid_->item(i, TitleColumn)->setText(QStringLiteral("ไฟล์รายการตรวจที่ใช้ไม่ได้"));
        overviewGrid_->item(i, ErrorColumn)->setText(unusableFiles_[k]);
        overviewGrid_->item(i, ErrorColumn)->setToolTip(unusableFiles_[k]);
    }
    for (int i = 0; i < n; ++i) {
        const OverviewRow& row = rows_[i];
        const QStringList texts{row.tabCaption, row.buttonCaption.simplified(), row.report.title};
        for (int c = 0; c < texts.size(); ++c)
            overviewGrid_->setItem(i, c, new QTableWidgetItem(texts[c]));
        for (int c = RowsColumn; c < Columns; ++c)
            overviewGrid_->setItem(i, c, new QTableWidgetItem);
        overviewGrid_->item(i, TitleColumn)->setData(Qt::UserRole, row.windowClass);
        overviewGrid_->item(i, TitleColumn)->setToolTip(row.explanation);
        overviewGrid_->item(i, ExplanationColumn)->setText(row.explanation);
        overviewGrid_->item(i, ExplanationColumn)->setToolTip(row.explanation);
        overviewGrid_->item(i, RowsColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        overviewGrid_->item(i, TimeColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // the places and titles are known before anything runs: readable from the start
    const auto fitColumns = [this] {
        for (int c = 0; c < ExplanationColumn; ++c)
            overviewGrid_->resizeColumnToContents(c);
    };
    fitColumns();
    runButton_->setEnabled(false);
    struct Enable {
        QPushButton* b;
        ~Enable() { b->setEnabled(true); }
    } enable{runButton_};

    widgets::LongWork work(this);   // the note and ยกเลิก for the whole run
    report::DefaultDates dates;   // a date range: the fiscal year so far, asked once
    int failed = 0;
    for (int i = 0; i < n; ++i) {
        const report::ReportDef& def = rows_[i].report;
        statusLabel_->setText(QStringLiteral("กำลังตรวจ %1 จาก %2: %3").arg(i + 1).arg(n).arg(def.title));
        overviewGrid_->scrollToItem(overviewGrid_->item(i, 0));
        report::CheckCount r;
        try {
            const QStringList range = dates.datesFor(connection_, def);
            overviewGrid_->item(i, TitleColumn)->setData(RangeRole, range);
            r = report::countRows(connection_, def, range);
        } catch (const db::Cancelled&) {
            for (int k = i; k < n; ++k)
                overviewGrid_->item(k, ErrorColumn)->setText(QStringLiteral("ไม่ได้ตรวจ (ยกเลิก)"));
            statusLabel_->setText(QStringLiteral("ยกเลิกแล้ว: ตรวจไป %1 จาก %2 รายการ").arg(i).arg(n));
            fitColumns();
            return;
        } catch (const db::DbError& e) {
            r.ranAt = QDateTime::currentDateTime();
            r.error = e.message();
        }
        if (r.failed())
            ++failed;
        overviewGrid_->item(i, RowsColumn)->setText(r.failed() ? QString() : QString::number(r.rows));
        overviewGrid_->item(i, TimeColumn)->setText(QString::number(double(r.elapsedMs) / 1000.0, 'f', 1));
        overviewGrid_->item(i, RanColumn)->setText(r.ranAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        overviewGrid_->item(i, ErrorColumn)->setText(r.error);
        if (r.failed())
            for (int c = 0; c < Columns; ++c)
                overviewGrid_->item(i, c)->setForeground(QColor(0xb0, 0, 0));
    }
    fitColumns();
    statusLabel_->setText(failed ? QStringLiteral("ตรวจครบ %1 รายการ ไม่สำเร็จ %2 รายการ").arg(n).arg(failed)
                                 : QStringLiteral("ตรวจครบ %1 รายการ").arg(n));
}

void Toverview_f::openRow(int row)
{
    const QTableWidgetItem* item = overviewGrid_->item(row, TitleColumn);
    const QString cls = item ? item->data(Qt::UserRole).toString() : QString();
    if (cls.isEmpty())
        return;
    const QStringList range = item->data(RangeRole).toStringList();
    const auto day = [&](int i) {
        return range.size() == 2 ? QDate::fromString(range[i], QStringLiteral("yyyy-MM-dd")) : QDate();
    };
    emit openRequested(cls, day(0), day(1));
}
