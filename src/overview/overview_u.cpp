#include "overview/overview_u.h"
#include "app/catalog.h"
#include "app/summary.h"
#include "platform/db/db_error.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/ribbon.h"
#include "platform/widgets/working_note.h"
#include "shell/index_u.h"
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Where each check is seen in the windows: the window class and its ribbon button.
struct Place {
    const char* cliName;
    const char* className;
    const char* button;
};
const Place Places[] = {
    {"population", "Tperson_f", "dxBarButton1"},
    {"invalid-cid", "Tperson_f", "dxBarButton1"},
    {"title-sex-person", "Tpersonpname_f", "dxBarButton8"},
    {"title-sex-patient", "Tpersonpname_f", "dxBarButton8"},
    {"monk-status", "Tmarry_person", "dxBarButton6"},
    {"providers", "Tprovider_f", "dxBarButton3"},
    {"deaths-living", "Tdeath_f", "dxBarButton4"},
    {"services-after-death", "Tservicedeath_f", "dxBarButton5"},
    {"undelivered", "Tlabornotmap_f", "dxBarButton9"},
    {"dental-0-2", "Tdental02age_f", "dxBarLargeButton2"},
    {"dental-3-5", "Tdentalage35_f", "dxBarLargeButton3"},
    {"dental-6-12", "Tdentalage612_f", "dxBarLargeButton4"},
    {"dental-grade1", "Tdentalagep1_f", "dxBarLargeButton6"},
    {"audit-a1", "Topdaudit_f", "dxBarButton11"},
    {"audit-icd", "Topdaudit_f", "dxBarButton11"},
};

const Place* placeOf(const QString& cliName)
{
    for (const Place& p : Places)
        if (cliName == QLatin1String(p.cliName))
            return &p;
    return nullptr;
}

// The tab and button captions of a ribbon button as the main window shows them.
std::pair<QString, QString> ribbonCaptions(const char* button)
{
    if (!index_f || !button)
        return {};
    auto* b = index_f->dxRibbon1->findChild<QToolButton*>(QString::fromLatin1(button));
    if (!b)
        return {};
    QString tab;
    for (QWidget* w = b; w && w->parentWidget(); w = w->parentWidget())
        if (auto* pages = qobject_cast<QStackedWidget*>(w->parentWidget())) {
            tab = index_f->dxRibbon1->tabCaption(pages->indexOf(w));
            break;
        }
    return {tab, b->text().simplified()};
}

enum Column { TabColumn, ButtonColumn, TitleColumn, RowsColumn, TimeColumn, RanColumn, ErrorColumn, Columns };

}   // namespace

Toverview_f::Toverview_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent), connection_(connection)
{
    setObjectName(QStringLiteral("overview_f"));
    setWindowTitle(QStringLiteral("ภาพรวมคุณภาพข้อมูล"));
    setWindowFont(QStringLiteral("Tahoma"), 16);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    runButton = new QPushButton(QStringLiteral("ตรวจใหม่"), this);
    runButton->setObjectName(QStringLiteral("runButton"));
    top->addWidget(statusLabel, 1);
    top->addWidget(runButton);
    layout->addLayout(top);

    overviewGrid = new QTableWidget(0, Columns, this);
    overviewGrid->setObjectName(QStringLiteral("overviewGrid"));
    overviewGrid->setHorizontalHeaderLabels(
        {QStringLiteral("แถบเมนู"), QStringLiteral("ปุ่ม"), QStringLiteral("รายการตรวจ"), QStringLiteral("จำนวนแถว"),
         QStringLiteral("เวลาที่ใช้ (วินาที)"), QStringLiteral("เวลาที่ตรวจ"), QStringLiteral("ข้อผิดพลาด")});
    overviewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    overviewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    overviewGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    overviewGrid->verticalHeader()->setVisible(false);
    overviewGrid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(overviewGrid, 1);

    widgets::connectGuarded(runButton, &QPushButton::clicked, this, &Toverview_f::runChecks);
    connect(overviewGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { widgets::guarded([this, row] { openRow(row); }, this); });
}

QString Toverview_f::windowClassOf(const QString& cliName)
{
    const Place* p = placeOf(cliName);
    return p ? QString::fromLatin1(p->className) : QString();
}

void Toverview_f::FormShow()
{
    runChecks();
}

void Toverview_f::runChecks()
{
    const QList<grid::ReportDef> reports = app::allReports();
    overviewGrid->setRowCount(0);
    overviewGrid->setRowCount(int(reports.size()));
    for (int i = 0; i < reports.size(); ++i) {
        const Place* p = placeOf(reports[i].cliName);
        const auto [tab, button] = ribbonCaptions(p ? p->button : nullptr);
        const QStringList texts{tab, button, reports[i].title};
        for (int c = 0; c < texts.size(); ++c)
            overviewGrid->setItem(i, c, new QTableWidgetItem(texts[c]));
        for (int c = RowsColumn; c < Columns; ++c)
            overviewGrid->setItem(i, c, new QTableWidgetItem);
        overviewGrid->item(i, TitleColumn)->setData(Qt::UserRole, reports[i].cliName);
        overviewGrid->item(i, RowsColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        overviewGrid->item(i, TimeColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    runButton->setEnabled(false);
    struct Enable {
        QPushButton* b;
        ~Enable() { b->setEnabled(true); }
    } enable{runButton};

    widgets::LongWork work(this);   // the note and ยกเลิก for the whole run
    QStringList dates;   // services after death: the fiscal year to the server's date
    int failed = 0;
    for (int i = 0; i < reports.size(); ++i) {
        statusLabel->setText(
            QStringLiteral("กำลังตรวจ %1 จาก %2: %3").arg(i + 1).arg(reports.size()).arg(reports[i].title));
        overviewGrid->scrollToItem(overviewGrid->item(i, 0));
        app::CheckCount r;
        try {
            if (!reports[i].parameters.isEmpty() && dates.isEmpty())
                dates = app::fiscalYearToDate(connection_);
            r = app::countRows(connection_, reports[i], dates);
        } catch (const db::Cancelled&) {
            for (int k = i; k < reports.size(); ++k)
                overviewGrid->item(k, ErrorColumn)->setText(QStringLiteral("ไม่ได้ตรวจ (ยกเลิก)"));
            statusLabel->setText(QStringLiteral("ยกเลิกแล้ว: ตรวจไป %1 จาก %2 รายการ").arg(i).arg(reports.size()));
            return;
        } catch (const db::DbError& e) {
            r.ranAt = QDateTime::currentDateTime();
            r.error = e.message();
        }
        if (r.failed())
            ++failed;
        overviewGrid->item(i, RowsColumn)->setText(r.failed() ? QString() : QString::number(r.rows));
        overviewGrid->item(i, TimeColumn)->setText(QString::number(double(r.elapsedMs) / 1000.0, 'f', 1));
        overviewGrid->item(i, RanColumn)->setText(r.ranAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        overviewGrid->item(i, ErrorColumn)->setText(r.error);
        if (r.failed())
            for (int c = 0; c < Columns; ++c)
                overviewGrid->item(i, c)->setForeground(QColor(0xb0, 0, 0));
    }
    overviewGrid->resizeColumnsToContents();
    statusLabel->setText(failed ? QStringLiteral("ตรวจครบ %1 รายการ ไม่สำเร็จ %2 รายการ").arg(reports.size()).arg(failed)
                                : QStringLiteral("ตรวจครบ %1 รายการ").arg(reports.size()));
}

void Toverview_f::openRow(int row)
{
    const QTableWidgetItem* item = overviewGrid->item(row, TitleColumn);
    const QString cls = item ? windowClassOf(item->data(Qt::UserRole).toString()) : QString();
    if (cls.isEmpty() || !index_f)
        return;
    index_f->OpenChild(cls, QString());
}
