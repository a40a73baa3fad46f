#include "catalog/catalog.h"
#include "audit/opd_audit.h"
#include "checks/death_u.h"
#include "checks/labornotmap_u.h"
#include "checks/maary_u.h"
#include "checks/person_u.h"
#include "checks/personpname_u.h"
#include "checks/plain_report_window.h"
#include "checks/provider_u.h"
#include "checks/servicedeath_u.h"
#include "dental/dentalage02_u.h"
#include "dental/dentalage35_u.h"
#include "dental/dentalage60push_u.h"
#include "dental/dentalage612_u.h"
#include <QDir>
#include <algorithm>

namespace catalog {

namespace {

using Size = widgets::Ribbon::ButtonSize;

template <class T> Window window(const char* className, RibbonPlace place)
{
    return {QString::fromLatin1(className), [](db::Connection& c) { return new T(c); }, std::move(place)};
}

RibbonPlace place(const char* tab, int order, const char* group, const char* groupCaption, const char* button,
                  Size size, const char* caption)
{
    return {QString::fromLatin1(tab),
            order,
            QString::fromLatin1(group),
            QString::fromUtf8(groupCaption),
            QString::fromLatin1(button),
            QString::fromUtf8(caption),
            size};
}

}   // namespace

QString FileProblem::text() const
{
    const QString where = QDir::toNativeSeparators(path);
    return line > 0 ? QStringLiteral("%1:%2: %3").arg(where).arg(line).arg(reason)
                    : QStringLiteral("%1: %2").arg(where, reason);
}

const Check* Catalog::find(const QString& name) const
{
    // names are typed: they match whatever their case, as formats do
    for (const Check& c : checks)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QList<report::ReportDef> Catalog::reports() const
{
    QList<report::ReportDef> out;
    for (const Check& c : checks)
        out << c.report;
    return out;
}

QList<Window> Catalog::windows() const
{
    QList<Window> out;
    for (const Check& c : checks)
        if (std::none_of(out.begin(), out.end(), [&](const Window& w) { return w.className == c.window.className; }))
            out << c.window;
    const auto tabIndex = [this](const QString& name) {
        for (int i = 0; i < tabs.size(); ++i)
            if (tabs[i].name == name)
                return i;
        return int(tabs.size());
    };
    std::stable_sort(out.begin(), out.end(), [&](const Window& a, const Window& b) {
        return std::pair(tabIndex(a.place.tab), a.place.order) < std::pair(tabIndex(b.place.tab), b.place.order);
    });
    return out;
}

QString Catalog::tabCaption(const QString& tabName) const
{
    for (const RibbonTab& t : tabs)
        if (t.name == tabName)
            return t.caption;
    return QString();
}

report::ReportDef plainReport(const QString& name, const QString& title, const QString& statement,
                              table::ColumnDefs columns, QStringList parameters)
{
    report::ReportDef def;
    def.cliName = name;
    def.title = title;
    def.queryName = QStringLiteral("check_") + name;
    def.statement = statement;
    def.columns = table::readOnlyColumns(std::move(columns));
    def.parameters = std::move(parameters);
    return def;
}

Check plainCheck(report::ReportDef def, const QString& explanation, RibbonPlace place)
{
    const QString name = def.cliName;
    if (place.button.isEmpty())
        place.button = QStringLiteral("checkButton_") + name;
    if (place.group.isEmpty())
        place.group = QStringLiteral("checkGroup_") + name;
    if (place.caption.isEmpty())
        place.caption = def.title;
    const QString className = QStringLiteral("Tcheck_f:") + name;
    Window w{className, [def, explanation](db::Connection& c) { return new Tcheck_f(c, def, explanation); },
             std::move(place)};
    return {name, def, explanation, std::move(w)};
}

Check plainCheck(const QString& name, const QString& title, const QString& statement, const QString& explanation,
                 RibbonPlace place, table::ColumnDefs columns, QStringList parameters)
{
    return plainCheck(plainReport(name, title, statement, std::move(columns), std::move(parameters)), explanation,
                      std::move(place));
}

Catalog builtIn()
{
    const Window person = window<Tperson_f>(
        "Tperson_f",
        place("dxRibbon1Tab1", 1, "dxBarManager1Bar1", "person", "dxBarButton1", Size::Small, "ข้อมูลประชากร"));
    const Window provider = window<Tprovider_f>(
        "Tprovider_f",
        place("dxRibbon1Tab1", 2, "dxBarManager1Bar3", "provider", "dxBarButton3", Size::Small, "ข้อมูลแพทย์/พยาบาล"));
    const Window death = window<Tdeath_f>(
        "Tdeath_f",
        place("dxRibbon1Tab1", 3, "dxBarManager1Bar4", "death", "dxBarButton4", Size::Small, "ทะเบียนผู้เสียชีวิต"));
    const Window serviceDeath = window<Tservicedeath_f>(
        "Tservicedeath_f",
        place("dxRibbon1Tab1", 4, "dxBarManager1Bar5", "Service Death", "dxBarButton5", Size::Small, "ให้บริการคนตาย"));
    const Window monk = window<Tmarry_person>(
        "Tmarry_person",
        place("dxRibbon1Tab1", 5, "dxBarManager1Bar6", "Marry status", "dxBarButton6", Size::Small, "สถานภาพพระ"));
    const Window titleSex = window<Tpersonpname_f>("Tpersonpname_f",
                                                   place("dxRibbon1Tab1", 6, "dxBarManager1Bar11", "pname( person )",
                                                         "dxBarButton8", Size::Small, "คำนำหน้าไม่ตรงกับเพศ"));
    // the blanks in the captions widen the large buttons
    const Window dental02 = window<Tdental02age_f>(
        "Tdental02age_f",
        place("dxRibbon1Tab3", 1, "dxBarManager1Bar8", "", "dxBarLargeButton2", Size::Large, "   0-2 ปี            "));
    const Window dental35 = window<Tdentalage35_f>("Tdentalage35_f",
                                                   place("dxRibbon1Tab3", 2, "dxBarManager1Bar9", "",
                                                         "dxBarLargeButton3", Size::Large, "    3-5 ปี              "));
    const Window dental612 =
        window<Tdentalage612_f>("Tdentalage612_f",
                                place("dxRibbon1Tab3", 3, "dxBarManager1Bar10", "", "dxBarLargeButton4", Size::Large,
                                      "  6-12 ปี                 "));
    const Window dentalGrade1 =
        window<Tdentalagep1_f>("Tdentalagep1_f",
                               place("dxRibbon1Tab3", 4, "dxBarManager1Bar7", "", "dxBarLargeButton6", Size::Large,
                                     "    เด็ก ป.1                       "));
    const Window undelivered = window<Tlabornotmap_f>(
        "Tlabornotmap_f",
        place("dxRibbon1Tab4", 1, "dxBarManager1Bar12", "", "dxBarButton9", Size::Small, "คลอดแต่ยังไม่จำหน่าย"));
    const Window audit = window<Topdaudit_f>(
        "Topdaudit_f", place("dxRibbon1Tab5", 1, "dxBarManager1Bar13", "", "dxBarButton11", Size::Small, "OPD Card "));

    Catalog c;
    c.tabs = {
        {QStringLiteral("dxRibbon1Tab1"), QStringLiteral("ข้อมูลพื้นฐาน")},
        {QStringLiteral("dxRibbon1Tab3"), QStringLiteral("งานทันตกรรม")},
        {QStringLiteral("dxRibbon1Tab4"), QStringLiteral("งานส่งเสริม")},
        {QStringLiteral("dxRibbon1Tab5"), QStringLiteral("สุ่มเวชระเบียบ")},
    };
    const auto add = [&c](const report::ReportDef& def, const Window& w, const char* explanation) {
        c.checks << Check{def.cliName, def, QString::fromUtf8(explanation), w};
    };
    add(person_u::population(), person,
        "ประชากรที่อาศัยอยู่ในเขตรับผิดชอบ พร้อมอายุ และเด็กที่ถึงเกณฑ์คัดกรองพัฒนาการ 9, 18, 30 และ 42 เดือนในปีงบประมาณ "
        "ใช้ทวนสอบว่ากลุ่มเป้าหมายครบและวันเกิดถูกต้อง แก้ไขวันเกิดหรือสถานะการอยู่อาศัยที่ทะเบียนบุคคล");
    add(person_u::invalidCid(), person,
        "คนไทยที่เลขบัตรประจำตัวประชาชนขึ้นต้นด้วย 0 ซึ่งเป็นเลขที่ไม่ใช่ของคนสัญชาติไทย "
        "ตรวจสอบกับบัตรประชาชนแล้วแก้ไขเลขบัตรหรือสัญชาติที่ทะเบียนบุคคล");
    add(personpname_u::personMismatch(), titleSex,
        "ประชากรในเขตที่คำนำหน้าชื่อขัดกับเพศที่บันทึก เช่น นาย หรือ ด.ช. แต่บันทึกเป็นเพศหญิง "
        "แก้ไขคำนำหน้าหรือเพศที่ทะเบียนบุคคลให้ตรงกัน");
    add(personpname_u::patientMismatch(), titleSex,
        "ผู้ป่วยที่คำนำหน้าชื่อขัดกับเพศที่บันทึกในทะเบียนผู้ป่วย แก้ไขคำนำหน้าหรือเพศที่ทะเบียนผู้ป่วยให้ตรงกัน");
    add(maary_u::monkStatus(), monk, "ผู้ที่มีคำนำหน้าเป็นพระ แต่สถานภาพสมรสไม่ใช่สมณะ แก้ไขสถานภาพสมรสเป็นสมณะที่ทะเบียนบุคคล");
    add(provider_u::providers(), provider,
        "ผู้ให้บริการที่ยังปฏิบัติงานอยู่ ตรวจเลขบัตร ชื่อ เพศ วันเกิด ประเภทผู้ให้บริการ และวันเริ่มปฏิบัติงาน "
        "ให้ครบถ้วน แก้ไขที่ทะเบียนผู้ให้บริการ");
    add(death_u::deathsLiving(), death,
        "ผู้ที่มีบันทึกการเสียชีวิตแล้ว แต่ยังนับเป็นประชากรที่มีชีวิตอยู่ในเขต "
        "บันทึกสถานะเสียชีวิตและจำหน่ายออกจากทะเบียนบุคคล");
    add(servicedeath_u::servicesAfterDeath(), serviceDeath,
        "ผู้ป่วยที่มีการรับบริการหลังวันเสียชีวิต ในช่วงวันที่ที่เลือก ตรวจสอบว่าวันเสียชีวิตหรือการรับบริการบันทึกผิด "
        "แล้วแก้ไขที่ทะเบียนผู้ป่วยหรือข้อมูลการรับบริการ");
    add(labornotmap_u::undelivered(), undelivered,
        "หญิงตั้งครรภ์ที่มีวันคลอดแล้ว แต่สถานะยังเป็นยังไม่คลอดและยังไม่จำหน่าย "
        "บันทึกผลการคลอดและจำหน่ายออกจากทะเบียนฝากครรภ์");
    add(dentalage02_u::coverage(), dental02,
        "เด็กอายุ 0-2 ปีในเขต พร้อมบริการตรวจช่องปาก ฝึกแปรงฟัน และทาฟลูออไรด์ที่ได้รับในปีงบประมาณ "
        "ช่องที่ว่างคือบริการที่ยังไม่ได้รับหรือยังไม่ได้บันทึก");
    add(dentalage35_u::coverage(), dental35,
        "เด็กอายุ 3-5 ปีในเขต พร้อมบริการตรวจช่องปาก ฝึกแปรงฟัน และทาฟลูออไรด์ที่ได้รับในปีงบประมาณ "
        "ช่องที่ว่างคือบริการที่ยังไม่ได้รับหรือยังไม่ได้บันทึก");
    add(dentalage612_u::coverage(), dental612,
        "เด็กอายุ 6-12 ปีในเขต พร้อมบริการตรวจช่องปาก ฝึกแปรงฟัน และทาฟลูออไรด์ที่ได้รับในปีงบประมาณ "
        "ช่องที่ว่างคือบริการที่ยังไม่ได้รับหรือยังไม่ได้บันทึก");
    add(dentalage60push_u::coverage(), dentalGrade1,
        "นักเรียนชั้น ป.1 ในทะเบียนโรงเรียน พร้อมบริการตรวจช่องปาก ฝึกแปรงฟัน และทาฟลูออไรด์ที่ได้รับในปีการศึกษา "
        "ช่องที่ว่างคือบริการที่ยังไม่ได้รับหรือยังไม่ได้บันทึก");
    add(opd_audit::formA1(), audit,
        "ตัวอย่างการรับบริการผู้ป่วยนอกที่สุ่มไว้สำหรับตรวจเวชระเบียน หนึ่งแถวต่อหนึ่งครั้งที่มารับบริการ "
        "กดประมวลผลในหน้าต่างสุ่มเวชระเบียนเพื่อสุ่มชุดใหม่");
    add(opd_audit::formIcd(), audit,
        "รหัสวินิจฉัยของตัวอย่างที่สุ่มไว้สำหรับตรวจเวชระเบียน หนึ่งแถวต่อหนึ่งรหัส "
        "ผู้ตรวจบันทึกความถูกต้องของรหัสในช่องที่เว้นไว้");
    return c;
}

}   // namespace catalog
