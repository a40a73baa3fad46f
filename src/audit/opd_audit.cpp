/*
 * The OPD audit window. A top panel picks a fiscal year and runs the sample statement. A page
 * control shows two sheets, Form A1 and Form ICD, each a ReportPane over its built-in report. A
 * bottom panel exports or prints either sheet. The chosen year is kept in the config file, and is
 * written only when it differs from the kept or current year. The buttons follow a set order.
 * FormShow disables show and export. drawSample enables show and then opens both sheets. The
 * exports are enabled only after both sheets open without throwing. Printing works at any time.
 */
#include "audit/opd_audit.h"
#include "catalog/catalog.h"
#include "panes/report_pane.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/export/formats.h"
#include "platform/grid/data_grid.h"
#include "platform/gridtools/exported.h"
#include "platform/preview/print_preview.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/folders.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/page_control.h"
#include "report/fiscal_year.h"
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace opd_audit {

// Anything that is not a number, or a year before FirstFiscalYear or after `lastYear`, gives
// nullopt. A kept year beyond the list's last entry is therefore ignored.
std::optional<int> keptFiscalYear(int lastYear)
{
    const QString text = settings::readSetting(settings::configFilePath(), QString::fromLatin1(auditYearKey));
    bool ok = false;
    const int year = text.toInt(&ok);
    if (ok && year >= report::FirstFiscalYear && year <= lastYear)
        return year;
    return std::nullopt;
}

// With no key stored, the kept year counts as `currentYear`. For example, with current year 2024,
// choosing 2024 writes nothing and choosing 2023 writes 2023. Once the key exists, choosing 2024
// again differs from "2023" and is written.
void keepFiscalYear(int year, int currentYear)
{
    const QString path = settings::configFilePath();
    const QString key = QString::fromLatin1(auditYearKey);
    QString kept = settings::readSetting(path, key);
    if (kept.isEmpty())
        kept = QString::number(currentYear);
    // written only when the year changes: a user who keeps the current year never gets the key
    if (kept != QString::number(year))
        settings::writeSetting(path, key, QString::number(year));
}

// The file name is joined to the export folder, then given the platform's separators for display
// and opening.
QString exportPath(const QString& fileName)
{
    return QDir::toNativeSeparators(QDir(settings::exportFolder()).filePath(fileName));
}

}   // namespace opd_audit

namespace {

// Fixed geometry inside `panel`, with the object name set from `name`.
QPushButton* button(const char* name, const QString& caption, QWidget* panel, int left, int top, int width, int height)
{
    auto* b = new QPushButton(caption, panel);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, top, width, height);
    return b;
}

// Only the height is fixed, so the vertical layout gives the spare height to the sheets.
QFrame* panel(const char* name, int height, QWidget* parent)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::StyledPanel);
    p->setFixedHeight(height);
    return p;
}

// A sheet's pane, its grid's table view named as the form names it.
panes::ReportPane* sheetPane(const report::ReportDef& def, const char* gridName, const char* viewName,
                             db::Connection& connection, QWidget* owner)
{
    // The grid may have no view, and the name is set only when it has one.
    auto* pane = new panes::ReportPane(def, QString::fromLatin1(gridName), connection, owner);
    if (pane->grid()->view())
        pane->grid()->view()->setObjectName(QString::fromLatin1(viewName));
    return pane;
}

}   // namespace

Topdaudit_f::Topdaudit_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("opdaudit_f"));
    setWindowTitle(catalog::builtInReport(QStringLiteral("audit-a1")).shownCaption());
    setWindowFont(QStringLiteral("Tahoma"), 11);
    resize(814, 545);

    // Owned by the form as its Qt parent. Its connection is the one drawSample later reads the
    // server year through.
    sampleQuery_ = report::reportQuery(QStringLiteral("create_table_audit"), connection, this);

    QFrame* samplePanel = panel("Panel1", 51, this);
    QPushButton* drawButton = button("Button1", QStringLiteral("ประมวลผล"), samplePanel, 248, 2, 99, 43);
    showButton_ = button("Button2", QStringLiteral("แสดงผล"), samplePanel, 376, 2, 83, 43);
    // the year goes left of the process button, where the panel is free
    auto* yearLabel = new QLabel(QStringLiteral("ปีงบประมาณ"), samplePanel);
    yearLabel->setObjectName(QStringLiteral("Label1"));
    yearLabel->setGeometry(16, 14, 96, 22);
    fiscalYearBox_ = new QComboBox(samplePanel);
    fiscalYearBox_->setObjectName(QStringLiteral("ComboBox1"));
    fiscalYearBox_->setGeometry(120, 12, 100, 26);
    yearLabel->setBuddy(fiscalYearBox_);
    // until the server tells its own year, the list ends at the workstation's
    const int lastYear = std::max(report::fiscalYearOf(QDate::currentDate()), report::FirstFiscalYear);
    // `yearChosen_` starts true only when a valid year was kept. A kept year therefore survives
    // drawSample's default to the server's year.
    const std::optional<int> kept = opd_audit::keptFiscalYear(lastYear);
    yearChosen_ = kept.has_value();
    setLastFiscalYear(lastYear, kept.value_or(lastYear));
    // a year the user picks stays; one the program sets follows the server's clock
    connect(fiscalYearBox_, &QComboBox::currentIndexChanged, this, [this] {
        // `fillingYears_` masks the index changes that clear and addItem cause inside
        // setLastFiscalYear, so only the user's picks count.
        if (!fillingYears_)
            yearChosen_ = true;
    });

    auto* sheets = new widgets::PageControl(this);
    sheets->setObjectName(QStringLiteral("PageControl1"));
    formA1Pane_ = sheetPane(catalog::builtInReport(QStringLiteral("audit-a1")), "cxGrid1", "cxGrid1DBTableView1",
                            connection, this);
    formIcdPane_ = sheetPane(catalog::builtInReport(QStringLiteral("audit-icd")), "cxGrid3", "cxGrid3DBTableView1",
                             connection, this);
    sheets->addSheetWith(QStringLiteral("TabSheet1"), formA1Pane_->def().title, formA1Pane_->grid());
    sheets->addSheetWith(QStringLiteral("TabSheet2"), formIcdPane_->def().title, formIcdPane_->grid());
    sheets->setActiveSheet(0);

    QFrame* exportPanel = panel("Panel2", 41, this);
    exportFormA1Button_ = button("Button3", QStringLiteral("ส่งออก Excel Form A1"), exportPanel, 16, 6, 129, 27);
    exportFormIcdButton_ = button("Button4", QStringLiteral("ส่งออก Excel Form ICD"), exportPanel, 168, 6, 121, 27);
    // the print buttons follow the export buttons, leaving those where they are
    QPushButton* printFormA1Button = button("Button5", QStringLiteral("พิมพ์ Form A1"), exportPanel, 312, 6, 121, 27);
    QPushButton* printFormIcdButton = button("Button6", QStringLiteral("พิมพ์ Form ICD"), exportPanel, 456, 6, 121, 27);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(samplePanel);
    layout->addWidget(sheets, 1);
    layout->addWidget(exportPanel);

    widgets::connectGuarded(drawButton, &QPushButton::clicked, this, &Topdaudit_f::drawSample);
    widgets::connectGuarded(showButton_, &QPushButton::clicked, this, &Topdaudit_f::showSheets);
    widgets::connectGuarded(exportFormA1Button_, &QPushButton::clicked, this, &Topdaudit_f::exportFormA1);
    widgets::connectGuarded(exportFormIcdButton_, &QPushButton::clicked, this, &Topdaudit_f::exportFormIcd);
    widgets::connectGuarded(printFormA1Button, &QPushButton::clicked, this, &Topdaudit_f::printFormA1);
    widgets::connectGuarded(printFormIcdButton, &QPushButton::clicked, this, &Topdaudit_f::printFormIcd);
}

Topdaudit_f::~Topdaudit_f() = default;

// Nothing has been sampled in this window yet, so there is nothing to show or export.
void Topdaudit_f::FormShow()
{
    showButton_->setEnabled(false);
    exportFormA1Button_->setEnabled(false);
    exportFormIcdButton_->setEnabled(false);
}

// Shows again only when this window has drawn a sample, which is the only path that enables the
// show button.
void Topdaudit_f::runShowHandlersAgain()
{
    if (showButton_->isEnabled())
        widgets::guarded([this] { showSheets(); }, this);
}

void Topdaudit_f::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}

// Newest year first. For example, with lastYear 2024 and a first year of 2022, the items are 2024,
// 2023 and 2022. A chosen year not in the list falls to index 0, the newest.
void Topdaudit_f::setLastFiscalYear(int lastYear, int chosen)
{
    fillingYears_ = true;
    fiscalYearBox_->clear();
    for (int year = lastYear; year >= report::FirstFiscalYear; --year)
        fiscalYearBox_->addItem(QString::number(year), year);
    const int at = fiscalYearBox_->findData(chosen);
    fiscalYearBox_->setCurrentIndex(at >= 0 ? at : 0);
    fillingYears_ = false;
}

int Topdaudit_f::chosenFiscalYear() const
{
    return fiscalYearBox_->currentData().toInt();
}

// The list is rebuilt to end at the server's year before the check. For example, if the
// workstation's list reached 2025, the user picked 2025 and the server is in 2024, the box falls
// to 2024 and the error is thrown. Throwing before keepFiscalYear means a year not yet begun is
// never stored.
void Topdaudit_f::drawSample()
{
    db::Connection& c = *sampleQuery_->connection();
    const int serverYear = report::serverFiscalYear(c);
    // unasked, the current fiscal year by the server's clock
    const int year = yearChosen_ ? chosenFiscalYear() : serverYear;
    setLastFiscalYear(std::max(serverYear, report::FirstFiscalYear), year);
    if (year > serverYear)
        throw std::runtime_error(QStringLiteral("ปีงบประมาณ %1 ยังไม่เริ่ม ปีงบประมาณปัจจุบันของเครื่องแม่ข่ายคือ %2")
                                     .arg(year)
                                     .arg(serverYear)
                                     .toStdString());
    opd_audit::keepFiscalYear(year, serverYear);
    sampleQuery_->setSql(report::sampleStatement(c, year));
    report::drawSample(c, [this] { sampleQuery_->execute(); });
    // This follows report::drawSample, so a failed draw leaves the button as it was.
    showButton_->setEnabled(true);   // the sample is there, whatever showing it does
    // the sheets show the new sample at once, and the message says how many visits it holds
    showSheets();
    widgets::showMessage(QStringLiteral("ประมวลผลเสร็จเรียบร้อยแล้ว-o-  \nสุ่มได้ %1 ครั้งที่มารับบริการ ปีงบประมาณ %2")
                             .arg(formA1Pane_->query()->recordCount())
                             .arg(year),
                         this);
}

// If either pane's open throws, both export buttons stay disabled.
void Topdaudit_f::showSheets()
{
    // sheets read only in part are not offered for export
    exportFormA1Button_->setEnabled(false);
    exportFormIcdButton_->setEnabled(false);
    formA1Pane_->open();
    formIcdPane_->open();
    exportFormA1Button_->setEnabled(true);
    exportFormIcdButton_->setEnabled(true);
}

void Topdaudit_f::exportFormA1()
{
    // Both exports go through exportSheet with a fixed file name in the export folder and a sheet
    // name.
    exportSheet(formA1Pane_->grid(), QString::fromLatin1(opd_audit::formA1File), QStringLiteral("Form A1"));
}

void Topdaudit_f::exportFormIcd()
{
    exportSheet(formIcdPane_->grid(), QString::fromLatin1(opd_audit::formIcdFile), QStringLiteral("Form ICD"));
}

// Printing needs no sample: an empty sheet prints as a blank form with its captions.
void Topdaudit_f::printFormA1()
{
    printSheet(formA1Pane_->grid());
}

void Topdaudit_f::printFormIcd()
{
    printSheet(formIcdPane_->grid());
}

// The file is announced only when previewGrid returns a non-empty path.
void Topdaudit_f::printSheet(grid::DataGrid* grid)
{
    // printed to a PDF file, the file is announced as an export is
    const QString written = preview::previewGrid(grid, this);
    if (!written.isEmpty())
        gridtools::announceExport(this, written);
}

// The grid's snapshot is written in the "xls" format under writeExport. If that write throws, the
// announce and open steps are never reached.
void Topdaudit_f::exportSheet(grid::DataGrid* grid, const QString& fileName, const QString& sheetName)
{
    const QString path = opd_audit::exportPath(fileName);
    // a failed write throws here, so nothing is opened
    output::Heading heading;
    heading.sheetName = sheetName;
    gridtools::writeExport(path, [&] {
        output::exportSnapshot(grid->dataSnapshot(), path, *output::formatNamed(QStringLiteral("xls")), heading);
    });
    gridtools::announceExport(this, path);
    // with no program for .xls a message box says where the file is
    gridtools::openFile(this, path);
}
