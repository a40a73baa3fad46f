// Writes the district page of twenty made-up clinics, each counted monthly for half a year, and
// (when asked) what its table must show: for the browser test and the bench.
//   district_page_sample PAGE.html [EXPECTED.json]
#include "history/district_page.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cstdio>

using history::PageCheck;
using history::Run;
using namespace Qt::StringLiterals;

namespace {

QList<PageCheck> sampleChecks()
{
    // Name, title and explanation for each check; table order is also the column order of the page
    // and of the expected JSON.
    const char* const rows[][3] = {
        {"population", "ประชากรในเขตรับผิดชอบ", "ประชากรที่อาศัยอยู่ในเขตรับผิดชอบ พร้อมอายุ และเด็กที่ถึงเกณฑ์คัดกรองพัฒนาการ"},
        {"invalid-cid", "เลขบัตรประจำตัวไม่ถูกต้อง", "คนไทยที่เลขบัตรประจำตัวประชาชนขึ้นต้นด้วย 0 แก้ไขเลขบัตรหรือสัญชาติที่ทะเบียนบุคคล"},
        {"title-sex-person", "คำนำหน้าไม่ตรงเพศ (บุคคล)", "ประชากรในเขตที่คำนำหน้าชื่อขัดกับเพศที่บันทึก แก้ไขที่ทะเบียนบุคคล"},
        {"title-sex-patient", "คำนำหน้าไม่ตรงเพศ (ผู้ป่วย)", "ผู้ป่วยที่คำนำหน้าชื่อขัดกับเพศ แก้ไขที่ทะเบียนผู้ป่วย"},
        {"monk-status", "คำนำหน้าพระ แต่สถานะสภาพ ไม่ใช่ สมณะ", "แก้ไขสถานภาพสมรสเป็นสมณะที่ทะเบียนบุคคล"},
        {"providers", "ข้อมูลผู้ให้บริการ", "ผู้ให้บริการที่ยังปฏิบัติงานอยู่ ตรวจให้ครบถ้วน"},
        {"deaths-living", "ทะเบียนผู้เสียชีวิต", "ผู้ที่เสียชีวิตแล้วแต่ยังนับเป็นประชากร จำหน่ายออกจากทะเบียนบุคคล"},
        {"services-after-death", "ให้บริการคนตาย", "การรับบริการหลังวันเสียชีวิต ตรวจสอบวันเสียชีวิตหรือการรับบริการ"},
        {"undelivered", "หญิงตั้งครรภ์ในเขตรับผิดชอบที่คลอดแล้วแต่สถานะยังไม่คลอด", "บันทึกผลการคลอดและจำหน่ายออกจากทะเบียนฝากครรภ์"},
        {"dental-0-2", "ทันตกรรม 0-2 ปี", "เด็กอายุ 0-2 ปีในเขต พร้อมบริการทันตกรรมที่ได้รับในปีงบประมาณ"},
        {"dental-3-5", "ทันตกรรม 3-5 ปี", "เด็กอายุ 3-5 ปีในเขต พร้อมบริการทันตกรรมที่ได้รับในปีงบประมาณ"},
        {"dental-6-12", "ทันตกรรม 6-12 ปี", "เด็กอายุ 6-12 ปีในเขต พร้อมบริการทันตกรรมที่ได้รับในปีงบประมาณ"},
        {"dental-grade1", "ทันตกรรมเด็ก ป.1", "นักเรียนชั้น ป.1 พร้อมบริการทันตกรรมที่ได้รับในปีการศึกษา"},
        {"audit-a1", "Form A1", "ตัวอย่างการรับบริการผู้ป่วยนอกที่สุ่มไว้สำหรับตรวจเวชระเบียน"},
        {"audit-icd", "Form ICD", "รหัสวินิจฉัยของตัวอย่างที่สุ่มไว้สำหรับตรวจเวชระเบียน"},
        {"birthdate-impossible", "วันเกิดเป็นไปไม่ได้", "วันเกิดหลังวันนี้หรืออายุเกิน 120 ปี แก้ไขที่ทะเบียนบุคคล"},
        {"cid-check-digit", "เลขบัตรประชาชนคนไทยผิดรูปแบบหรือหลักตรวจสอบไม่ตรง", "แก้ไขเลขบัตรที่ทะเบียนบุคคล"},
        {"cid-shared", "เลขบัตรประชาชนซ้ำกันในทะเบียนบุคคล", "รวมหรือแก้ไขระเบียนที่ใช้เลขเดียวกัน"},
        {"icd10-shape", "รหัส ICD-10 ผิดรูปแบบ", "แก้ไขรหัสวินิจฉัยที่ข้อมูลการรับบริการ"},
        {"person-patient-differ", "ทะเบียนบุคคลไม่ตรงกับทะเบียนผู้ป่วย", "แก้ไขให้ชื่อ เพศ และวันเกิดตรงกัน"},
        {"visit-no-principal-dx", "การรับบริการที่ไม่มีการวินิจฉัยหลัก", "บันทึกการวินิจฉัยหลักของการรับบริการ"},
    };
    QList<PageCheck> checks;
    for (const auto& r : rows)
        checks.append({QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
    return checks;
}

QStringList sampleClinics()
{
    // Twenty names; each one is given the clinic-type prefix below.
    const char* const names[] = {"บ้านหนองบัว",      "บ้านโคกสูง",    "บ้านนาดี",     "บ้านหนองแวงใหญ่", "บ้านดอนแดง",
                                 "บ้านสร้างแก้ว",     "บ้านโนนสะอาด", "บ้านห้วยทราย", "บ้านคำบอน",      "บ้านป่าติ้ว",
                                 "บ้านหนองหญ้าปล้อง", "บ้านโพนทอง",   "บ้านนาคำ",    "บ้านสามแยก",     "บ้านเหล่าใหญ่",
                                 "บ้านกุดจิก",        "บ้านดงเย็น",    "บ้านโนนรัง",   "บ้านท่าม่วง",      "บ้านวังหิน"};
    QStringList clinics;
    for (const char* n : names)
        clinics << u"รพ.สต."_s + QString::fromUtf8(n);
    return clinics;
}

}   // namespace

int main(int argc, char** argv)
{
    // Exit 2 for bad usage, 1 for a file that cannot be written.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PAGE.html [EXPECTED.json]\n", argv[0]);
        return 2;
    }
    const QList<PageCheck> checks = sampleChecks();
    const QStringList clinics = sampleClinics();
    // Fixed seed, so every run writes the same page and the same expected counts.
    QRandomGenerator random(20270115);
    QList<Run> runs;
    QJsonObject latest;
    for (qsizetype c = 0; c < clinics.size(); ++c) {
        QJsonObject counts;
        for (qsizetype k = 0; k < checks.size(); ++k) {
            // Eight of the 21 checks (indices 0, 5 and 9 to 14) are lists, starting at 40 to 3999
            // rows; the rest start at 0 to 119.
            const bool list = k == 0 || k == 5 || (k >= 9 && k <= 14);   // lists rather than faults: larger
            int rows = list ? random.bounded(40, 4000) : random.bounded(0, 120);
            for (int month = 0; month < 6; ++month) {
                // the last round of one clinic a day late, to show a clinic counted on another day
                const QDate day = QDate(2026, 8, 2).addMonths(month).addDays(c == 7 && month == 5 ? -1 : 0);
                Run r;
                r.clinic = clinics[c];
                r.ranAt = QDateTime(day, QTime(2, 30));
                r.check = checks[k].name;
                r.title = checks[k].title;
                r.rows = rows;
                r.seconds = 0.2;
                // The sixth round of checks 13 and 14 fails at clinics 2, 8 and 14, giving six
                // failed runs, each with rows -1 and an error text.
                if (k >= 13 && k <= 14 && c % 6 == 2 && month == 5) {
                    r.rows = -1;
                    r.error = QStringLiteral("Table 'hosxp_pcu.result_audit_ruvo' doesn't exist");
                }
                runs << r;
                if (month == 5)
                    counts.insert(checks[k].name, r.failed() ? QJsonValue() : QJsonValue(r.rows));
                // The step for the next month comes after the count is recorded. Example for a
                // fault check: rows 30 draws from -11 to 7, and the result is never allowed below
                // 0.
                const int step = list ? random.bounded(-40, 60) : random.bounded(-rows / 3 - 1, 8);
                rows = std::max(0, rows + step);
            }
        }
        latest.insert(clinics[c], counts);
    }
    // A fixed generation time keeps the page reproducible.
    const QString page = history::districtPage(u"ผลตรวจคุณภาพข้อมูล อำเภอตัวอย่าง"_s, checks, clinics, runs,
                                               QDateTime(QDate(2027, 1, 15), QTime(8, 5)));
    QFile out(QString::fromLocal8Bit(argv[1]));
    // Open, write and flush are chained; the first failure reports the file's error and ends with
    // exit 1.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(page.toUtf8()) < 0 || !out.flush()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(out.errorString()));
        return 1;
    }
    // The expected JSON is written only when a second path is given.
    if (argc > 2) {
        QJsonArray names, titles;
        for (const PageCheck& check : checks) {
            names << check.name;
            titles << check.title;
        }
        // "latest" maps each clinic to its sixth-round count per check; the name and title arrays
        // follow table order.
        const QJsonObject expected{{QStringLiteral("clinics"), QJsonArray::fromStringList(clinics)},
                                   {QStringLiteral("checks"), names},
                                   {QStringLiteral("titles"), titles},
                                   {QStringLiteral("latest"), latest}};
        QFile json(QString::fromLocal8Bit(argv[2]));
        if (!json.open(QIODevice::WriteOnly | QIODevice::Truncate) || json.write(QJsonDocument(expected).toJson()) < 0
            || !json.flush()) {
            std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(json.errorString()));
            return 1;
        }
    }
    return 0;
}
