#include "checks/personpname_u.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/caption_bar.h"
#include "platform/widgets/page_control.h"
#include "shell/form_registry.h"
#include "shell/index_u.h"
#include <QVBoxLayout>

namespace personpname_u {

namespace {

grid::ColumnDef col(const char* name, const QString& caption, const char* field, int width, bool readOnly)
{
    grid::ColumnDef c;
    c.name = QString::fromLatin1(name);
    c.caption = caption;
    c.field = QString::fromLatin1(field);
    c.width = width;
    c.readOnly = readOnly;
    return c;
}

grid::ColumnDef rowNumber(const char* name, bool readOnly)
{
    grid::ColumnDef c = col(name, QStringLiteral("ลำดับ"), "", -1, readOnly);
    c.rowNumber = true;
    return c;
}

grid::ColumnDef sexLookup(const char* name, int width, bool readOnly)
{
    grid::ColumnDef c = col(name, QStringLiteral("เพศ"), "sex", width, readOnly);
    c.lookup = grid::LookupDef{QStringLiteral("c_sex"), QStringLiteral("cancer_sex_id"), QStringLiteral("cancer_sex_name")};
    return c;
}

const grid::LookupQueryDef sexQuery{QStringLiteral("c_sex"), QStringLiteral("c_sex.sql")};

} // namespace

grid::ReportDef personMismatch()
{
    grid::ReportDef r;
    r.cliName = QStringLiteral("title-sex-person");
    r.title = QStringLiteral("บัญชี 1 แฟ้ม person");
    r.queryName = QStringLiteral("person");
    r.statement = QStringLiteral("personpname_u_person.sql");
    r.columns = {
        rowNumber("cxGrid1DBTableView1Column6", true),
        col("cxGrid1DBTableView1Column1", QStringLiteral("เลขบัตรประจำตัว"), "cid", 105, true),
        col("cxGrid1DBTableView1Column2", QStringLiteral("คำนำหน้า"), "pname", -1, true),
        col("cxGrid1DBTableView1Column3", QStringLiteral("ชื่อ"), "fname", -1, true),
        col("cxGrid1DBTableView1Column4", QStringLiteral("สกุล"), "lname", -1, true),
        sexLookup("cxGrid1DBTableView1Column5", 101, true),
    };
    r.lookups = {sexQuery};
    return r;
}

grid::ReportDef patientMismatch()
{
    grid::ReportDef r;
    r.cliName = QStringLiteral("title-sex-patient");
    r.title = QStringLiteral("ข้อมูลประชากรจาก Patient");
    r.queryName = QStringLiteral("patient");
    r.statement = QStringLiteral("personpname_u_patient.sql");
    r.columns = {
        rowNumber("cxGrid2DBTableView1Column8", false),
        col("cxGrid2DBTableView1Column1", QStringLiteral("เลขบัตรประจำตัว"), "cid", 118, false),
        col("cxGrid2DBTableView1Column2", QStringLiteral("คำนำหน้าชื่อ"), "pname", 104, false),
        col("cxGrid2DBTableView1Column3", QStringLiteral("ชื่อ"), "fname", -1, false),
        col("cxGrid2DBTableView1Column4", QStringLiteral("สกุล"), "lname", -1, false),
        sexLookup("cxGrid2DBTableView1Column5", 109, false),
        col("cxGrid2DBTableView1Column6", QStringLiteral("บ้านเลขที่"), "addrpart", -1, false),
        col("cxGrid2DBTableView1Column7", QStringLiteral("หมู่ที่"), "moopart", 120, false),
    };
    r.lookups = {sexQuery};
    return r;
}

} // namespace personpname_u

namespace {

QWidget* sheetWith(QWidget* content)
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content);
    return page;
}

} // namespace

Tpersonpname_f::Tpersonpname_f(QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("personpname_f"));
    setWindowTitle(QStringLiteral("คำนำหน้าไม่ตรงเพศ "));
    setWindowFont(QStringLiteral("Tahoma"), 11);

    const grid::ReportDef personDef = personpname_u::personMismatch();
    const grid::ReportDef patientDef = personpname_u::patientMismatch();

    person = new db::Query(index_f->MyConnection1, this);
    person->setObjectName(personDef.queryName);
    patient = new db::Query(index_f->MyConnection1, this);
    patient->setObjectName(patientDef.queryName);
    c_sex = new db::Query(index_f->MyConnection1, this);
    c_sex->setObjectName(QStringLiteral("c_sex"));

    cxGrid1 = new grid::DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(personDef.columns);
    cxGrid1->setSource(person);
    cxGrid1->setLookupSource(QStringLiteral("c_sex"), c_sex);
    cxGrid2 = new grid::DataGrid;
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(patientDef.columns);
    cxGrid2->setSource(patient);
    cxGrid2->setLookupSource(QStringLiteral("c_sex"), c_sex);

    JvNavPanelHeader1 = new widgets::CaptionBar(QStringLiteral("ประชากรในเขตรับผิดชอบที่คำนำหน้าชื่อกับเพศข้อมูลขัดกัน"));
    JvNavPanelHeader1->setObjectName(QStringLiteral("JvNavPanelHeader1"));

    PageControl1 = new widgets::PageControl;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = sheetWith(cxGrid1);
    TabSheet2 = sheetWith(cxGrid2);
    PageControl1->addSheet(QStringLiteral("TabSheet1"), personDef.title, TabSheet1, [this] { TabSheet1Show(); });
    PageControl1->addSheet(QStringLiteral("TabSheet2"), patientDef.title, TabSheet2, [this] { TabSheet2Show(); });
    PageControl1->setActiveSheet(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(JvNavPanelHeader1);
    layout->addWidget(PageControl1, 1);
}

void Tpersonpname_f::TabSheet1Show()
{
    person->setSql(grid::statementText(personpname_u::personMismatch().statement));
    person->open();
}

void Tpersonpname_f::TabSheet2Show()
{
    patient->setSql(grid::statementText(personpname_u::patientMismatch().statement));
    patient->open();
}

void Tpersonpname_f::FormShow()
{
    c_sex->setSql(grid::statementText(QStringLiteral("c_sex.sql")));
    c_sex->open();
}

QString Tpersonpname_f::cxGrid1DBTableView1Column6GetDataText(int recordIndex) const
{
    return QString::number(recordIndex + 1);
}

QString Tpersonpname_f::cxGrid2DBTableView1Column8GetDataText(int recordIndex) const
{
    return QString::number(recordIndex + 1);
}

MIDRAS_REGISTER_FORM(Tpersonpname_f);
