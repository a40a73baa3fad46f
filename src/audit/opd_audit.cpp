#include "audit/opd_audit.h"
#include "platform/db/bind_parameters.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/print/grid_printer.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/folders.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/page_control.h"
#include "platform/xls/grid_export.h"
#include "shell/report_pane.h"
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace opd_audit {

namespace {

FileOpener& fileOpener()
{
    static FileOpener opener;
    return opener;
}

}   // namespace

void setFileOpener(FileOpener opener)
{
    fileOpener() = std::move(opener);
}

QString lockName(const QString& database)
{
    // a lock name holds at most 64 characters
    return QStringLiteral("midras.result_audit_ruvo.%1").arg(database).left(64);
}

QDate fiscalYearStart(int year)
{
    return QDate(year - 544, 10, 1);
}

QDate fiscalYearEnd(int year)
{
    return QDate(year - 543, 9, 30);
}

int fiscalYearOf(const QDate& day)
{
    return day.year() + 543 + (day.month() >= 10 ? 1 : 0);
}

int serverFiscalYear(db::Connection& c)
{
    db::Query q(&c);
    q.setSql(QStringLiteral("SELECT YEAR(CURDATE()) + IF(MONTH(CURDATE()) >= 10, 1, 0) + 543"));
    q.open();
    return int(q.value(0, 0).toLongLong());
}

QString sampleStatement(db::Connection& c, int year)
{
    const QString iso = QStringLiteral("yyyy-MM-dd");
    return db::bindParameters(c, grid::statementText(QString::fromLatin1(sampleStatementFile)),
                              {QStringLiteral(":startdate"), QStringLiteral(":enddate")},
                              {fiscalYearStart(year).toString(iso), fiscalYearEnd(year).toString(iso)});
}

int keptFiscalYear(int lastYear)
{
    const QString text = settings::readSetting(settings::configFilePath(), QString::fromLatin1(auditYearKey));
    bool ok = false;
    const int year = text.toInt(&ok);
    return ok && year >= FirstFiscalYear && year <= lastYear ? year : DefaultFiscalYear;
}

void keepFiscalYear(int year)
{
    const QString path = settings::configFilePath();
    const QString key = QString::fromLatin1(auditYearKey);
    QString kept = settings::readSetting(path, key);
    if (kept.isEmpty())
        kept = QString::number(DefaultFiscalYear);
    // written only when the year changes: a user who keeps the default never gets the key
    if (kept != QString::number(year))
        settings::writeSetting(path, key, QString::number(year));
}

void drawSample(db::Connection& c, const std::function<void()>& run, int waitSeconds)
{
    const QString name = c.escape(lockName(c.database()), QLatin1Char('\''));
    db::Query lock(&c);
    lock.setSql(QStringLiteral("SELECT GET_LOCK('%1', %2)").arg(name).arg(waitSeconds));
    lock.open();
    if (lock.recordCount() != 1 || lock.value(0, 0).toLongLong() != 1)
        throw db::DbError(QStringLiteral("มีผู้อื่นกำลังสุ่มเวชระเบียนอยู่ กรุณาลองใหม่ภายหลัง"));
    lock.close();
    const auto release = [&] { c.execute(QStringLiteral("DO RELEASE_LOCK('%1')").arg(name)); };
    try {
        if (run)
            run();
        else
            c.execute(sampleStatement(c));
    } catch (...) {
        try {
            release();
        } catch (const std::exception&) {
            // the statement's own error is the one to show; a lost connection frees the lock anyway
        }
        throw;
    }
    release();
}

QString exportPath(const QString& fileName)
{
    return QDir::toNativeSeparators(QDir(settings::configFolder()).filePath(fileName));
}

// The "ลำดับ" columns are numbers the statements compute, not row-number columns, and
// every column stays editable: the auditor types findings into the blank ones.
grid::ReportDef formA1()
{
    grid::ReportDef r;
    r.cliName = QStringLiteral("audit-a1");
    r.windowCaption = QStringLiteral("OPD Card ");
    r.title = QStringLiteral("Form A1");
    r.queryName = QStringLiteral("audit_opd_card");
    r.statement = QStringLiteral("opd_audit_audit_opd_card.sql");
    r.columns = {
        grid::column(QStringLiteral("ลำดับ"), "r_id"),
        grid::column(QStringLiteral("HN ผู้ป่วย"), "hn"),
        grid::column(QStringLiteral("ชื่อ - สกุล"), "fullname", 140),
        grid::column(QStringLiteral("VN"), "vn"),
        grid::column(QStringLiteral("วันที่มารับบริการ"), "vstdate"),
        grid::column(QStringLiteral("เวลา"), "vsttime"),
        grid::column(QStringLiteral("วัน/เวลา"), "t_day", 120),
        grid::column(QStringLiteral("CC"), "cc", 200),
        grid::column(QStringLiteral("ประวัติ"), "history", 150),
        grid::column(QStringLiteral("ตรวจร่างกาย"), "checkbody", 200),
        grid::column(QStringLiteral("คำวินิฉัย"), "diagcode", 200),
        grid::column(QStringLiteral("การรักษา"), "treat", 200),
        grid::column(QStringLiteral("คะแนนเต็ม"), "scor", 200),
        grid::column(QStringLiteral("คะแนนที่ได้"), "scor_get", 200),
        grid::column(QStringLiteral("หมายเหตุ"), "notep", 200),
    };
    return r;
}

grid::ReportDef formIcd()
{
    grid::ReportDef r;
    r.cliName = QStringLiteral("audit-icd");
    r.windowCaption = QStringLiteral("OPD Card ");
    r.title = QStringLiteral("Form ICD");
    r.queryName = QStringLiteral("audit_diag_vist");
    r.statement = QStringLiteral("opd_audit_audit_diag_vist.sql");
    r.columns = {
        grid::column(QStringLiteral("ลำดับ"), "r_id"),
        grid::column(QStringLiteral("HN ผู้ป่วย"), "hn"),
        grid::column(QStringLiteral("ชื่อ - สกุล "), "fullname", 200),
        grid::column(QStringLiteral("VN"), "vn", 200),
        grid::column(QStringLiteral("วันที่"), "vstdate", 200),
        grid::column(QStringLiteral("เวลา"), "vsttime", 200),
        grid::column(QStringLiteral("การวินิจฉัย หรือ เหตุผลที่มารับบริการ"), "diagnotep", 200),
        grid::column(QStringLiteral("ลำดับ"), "number_d", 200),
        grid::column(QStringLiteral("ประเภท"), "diagtype", 200),
        grid::column(QStringLiteral("ICD"), "icd10", 200),
        // no caption: the header shows the field name
        grid::column(QString(), "AuditICD", 200),
        grid::column(QStringLiteral("ผลการตรวจ"), "result_ivsit", 200),
        grid::column(QStringLiteral("หมายเหตุ"), "notep", 200),
    };
    return r;
}

}   // namespace opd_audit

namespace {

QPushButton* button(const char* name, const QString& caption, QWidget* panel, int left, int top, int width, int height)
{
    auto* b = new QPushButton(caption, panel);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, top, width, height);
    return b;
}

QFrame* panel(const char* name, int height, QWidget* parent)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::StyledPanel);
    p->setFixedHeight(height);
    return p;
}

// A sheet's pane, its grid's table view named as the form names it.
shell::ReportPane* sheetPane(const grid::ReportDef& def, const char* gridName, const char* viewName,
                             db::Connection& connection, QWidget* owner)
{
    auto* pane = new shell::ReportPane(def, QString::fromLatin1(gridName), connection, owner);
    if (pane->grid()->view())
        pane->grid()->view()->setObjectName(QString::fromLatin1(viewName));
    return pane;
}

}   // namespace

Topdaudit_f::Topdaudit_f(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("opdaudit_f"));
    setWindowTitle(QStringLiteral("OPD Card "));
    setWindowFont(QStringLiteral("Tahoma"), 11);
    resize(814, 545);

    create_table_audit = shell::reportQuery(QStringLiteral("create_table_audit"), connection, this);

    Panel1 = panel("Panel1", 51, this);
    Button1 = button("Button1", QStringLiteral("ประมวลผล"), Panel1, 248, 2, 99, 43);
    Button2 = button("Button2", QStringLiteral("แสดงผล"), Panel1, 376, 2, 83, 43);
    // the year goes left of the process button, where the panel is free
    Label1 = new QLabel(QStringLiteral("ปีงบประมาณ"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 14, 96, 22);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(120, 12, 100, 26);
    Label1->setBuddy(ComboBox1);
    // until the server tells its own year, the list ends at the workstation's
    const int lastYear = std::max(opd_audit::fiscalYearOf(QDate::currentDate()), opd_audit::DefaultFiscalYear);
    setLastFiscalYear(lastYear, opd_audit::keptFiscalYear(lastYear));

    PageControl1 = new widgets::PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    formA1Pane_ = sheetPane(opd_audit::formA1(), "cxGrid1", "cxGrid1DBTableView1", connection, this);
    formIcdPane_ = sheetPane(opd_audit::formIcd(), "cxGrid3", "cxGrid3DBTableView1", connection, this);
    audit_opd_card = formA1Pane_->query();
    audit_diag_vist = formIcdPane_->query();
    cxGrid1 = formA1Pane_->grid();
    cxGrid3 = formIcdPane_->grid();
    TabSheet1 = PageControl1->addSheetWith(QStringLiteral("TabSheet1"), QStringLiteral("Form A1"), cxGrid1);
    TabSheet2 = PageControl1->addSheetWith(QStringLiteral("TabSheet2"), QStringLiteral("Form ICD"), cxGrid3);
    PageControl1->setActiveSheet(0);

    Panel2 = panel("Panel2", 41, this);
    Button3 = button("Button3", QStringLiteral("ส่งออก Excel Form A1"), Panel2, 16, 6, 129, 27);
    Button4 = button("Button4", QStringLiteral("ส่งออก Excel Form ICD"), Panel2, 168, 6, 121, 27);
    // the print buttons follow the export buttons, leaving those where they are
    Button5 = button("Button5", QStringLiteral("พิมพ์ Form A1"), Panel2, 312, 6, 121, 27);
    Button6 = button("Button6", QStringLiteral("พิมพ์ Form ICD"), Panel2, 456, 6, 121, 27);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(Panel2);

    widgets::connectGuarded(Button1, &QPushButton::clicked, this, &Topdaudit_f::Button1Click);
    widgets::connectGuarded(Button2, &QPushButton::clicked, this, &Topdaudit_f::Button2Click);
    widgets::connectGuarded(Button3, &QPushButton::clicked, this, &Topdaudit_f::Button3Click);
    widgets::connectGuarded(Button4, &QPushButton::clicked, this, &Topdaudit_f::Button4Click);
    widgets::connectGuarded(Button5, &QPushButton::clicked, this, &Topdaudit_f::Button5Click);
    widgets::connectGuarded(Button6, &QPushButton::clicked, this, &Topdaudit_f::Button6Click);
}

Topdaudit_f::~Topdaudit_f() = default;

void Topdaudit_f::FormShow()
{
    Button2->setEnabled(false);
    Button3->setEnabled(false);
    Button4->setEnabled(false);
}

void Topdaudit_f::runShowHandlersAgain()
{
    if (Button2->isEnabled())
        widgets::guarded([this] { Button2Click(); }, this);
}

void Topdaudit_f::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}

void Topdaudit_f::setLastFiscalYear(int lastYear, int chosen)
{
    ComboBox1->clear();
    for (int year = lastYear; year >= opd_audit::FirstFiscalYear; --year)
        ComboBox1->addItem(QString::number(year), year);
    const int at = ComboBox1->findData(chosen);
    ComboBox1->setCurrentIndex(at >= 0 ? at : ComboBox1->findData(opd_audit::DefaultFiscalYear));
}

int Topdaudit_f::chosenFiscalYear() const
{
    return ComboBox1->currentData().toInt();
}

void Topdaudit_f::Button1Click()
{
    db::Connection& c = *create_table_audit->connection();
    const int year = chosenFiscalYear();
    const int serverYear = opd_audit::serverFiscalYear(c);
    setLastFiscalYear(std::max(serverYear, opd_audit::FirstFiscalYear), year);
    if (year > serverYear)
        throw std::runtime_error(QStringLiteral("ปีงบประมาณ %1 ยังไม่เริ่ม ปีงบประมาณปัจจุบันของเครื่องแม่ข่ายคือ %2")
                                     .arg(year)
                                     .arg(serverYear)
                                     .toStdString());
    opd_audit::keepFiscalYear(year);
    create_table_audit->setSql(opd_audit::sampleStatement(c, year));
    opd_audit::drawSample(c, [this] { create_table_audit->execute(); });
    widgets::showMessage(QStringLiteral("ประมวลผลเสร็จเรียบร้อยแล้ว-o-  "), this);
    Button2->setEnabled(true);
}

void Topdaudit_f::Button2Click()
{
    formA1Pane_->open();
    formIcdPane_->open();
    Button3->setEnabled(true);
    Button4->setEnabled(true);
}

void Topdaudit_f::Button3Click()
{
    exportSheet(cxGrid1, QString::fromLatin1(opd_audit::formA1File), QStringLiteral("Form A1"));
}

void Topdaudit_f::Button4Click()
{
    exportSheet(cxGrid3, QString::fromLatin1(opd_audit::formIcdFile), QStringLiteral("Form ICD"));
}

// Printing needs no sample: an empty sheet prints as a blank form with its captions.
void Topdaudit_f::Button5Click()
{
    print::previewGrid(cxGrid1, this);
}

void Topdaudit_f::Button6Click()
{
    print::previewGrid(cxGrid3, this);
}

void Topdaudit_f::exportSheet(grid::DataGrid* grid, const QString& fileName, const QString& sheetName)
{
    const QString path = opd_audit::exportPath(fileName);
    // a failed write throws here, so nothing is opened
    xls::exportGrid(grid->snapshot(), path, sheetName);
    const auto& open = opd_audit::fileOpener();
    const bool opened = open ? open(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // with no program for .xls the file would otherwise seem lost
    if (!opened)
        widgets::showMessage(QStringLiteral("บันทึกไฟล์ %1 แล้วที่\n%2\n\nไม่พบโปรแกรมสำหรับเปิดไฟล์ .xls "
                                            "กรุณาเปิดไฟล์จากโฟลเดอร์นี้")
                                 .arg(sheetName, path),
                             this);
}
