// The check files shipped in checks/, each run as the program runs it (read from the folder,
// bound, read-only) on a small clinic where every row shows one case of its rule.
#include "catalog/catalog.h"
#include "catalog/check_files.h"
#include "panes/report_pane.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/value_text.h"
#include "support/test_db.h"
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

// "now" on the server: the future and the fiscal year follow it
const QString kNow = QStringLiteral("2024-11-15 10:00:00");

struct Row {
    QString key;
    QString detail;   // the text of Case::detail
    bool operator==(const Row&) const = default;
};
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.key.toStdString() << " [" << r.detail.toStdString() << "]";
}

// `expected` in the order the check lists them; every other row of the fixture must stay out.
struct Case {
    const char* check;
    const char* key;   // the column that names the record
    const char* detail;   // another column worth a look
    QString fixture;
    std::vector<Row> expected;
    QString from = QStringLiteral("2024-10-01");
    QString to = QStringLiteral("2024-10-31");
};
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.check;
}

// 1 and 10 are valid, with the two check digits that the final "mod 10" makes (0 from 11 - 1,
// 1 from 11 - 0); 7 and 12 are not Thai; 8 and 9 are discharged, which does not matter; 13 has
// its last two digits swapped.
const QString kPersonsForCheckDigit =
    QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, nationality, person_discharge_id) VALUES"
                   " (1, '1101700203450', 'นาย', 'หนึ่ง', 'ทดสอบ', '99', 9),"
                   " (2, '1101700203451', 'นาย', 'สอง', 'ทดสอบ', '99', 9),"
                   " (3, NULL, 'นาย', 'สาม', 'ทดสอบ', '99', 9),"
                   " (4, '', 'นาย', 'สี่', 'ทดสอบ', '99', 9),"
                   " (5, '110170020345', 'นาย', 'ห้า', 'ทดสอบ', '99', 9),"
                   " (6, '110170020345A', 'นาย', 'หก', 'ทดสอบ', '99', 9),"
                   " (7, '1101700203451', 'นาย', 'เจ็ด', 'ทดสอบ', '48', 9),"
                   " (8, '3101500123459', 'นาย', 'แปด', 'ทดสอบ', '99', 1),"
                   " (9, '3101500123458', 'นาย', 'เก้า', 'ทดสอบ', '99', 1),"
                   " (10, '0000000000001', 'นาย', 'สิบ', 'ทดสอบ', '99', 9),"
                   " (11, '0000000000000', 'นาย', 'สิบเอ็ด', 'ทดสอบ', '99', 9),"
                   " (12, '1101700203451', 'นาย', 'สิบสอง', 'ทดสอบ', NULL, 9),"
                   " (13, '1101700203405', 'นาย', 'สิบสาม', 'ทดสอบ', '99', 9)");

// 3 moved away and 5 died, so their numbers are not shared among living residents; 13 has no
// discharge status; 17 lives outside the area and still counts.
const QString kSharedNumbers = QStringLiteral(
    "INSERT INTO person (person_id, cid, pname, fname, lname, sex, house_regist_type_id, person_discharge_id)"
    " VALUES"
    " (1, '1100000000011', 'นาย', 'หนึ่ง', 'ทดสอบ', '1', 1, 9),"
    " (2, '1100000000011', 'นาย', 'หนึ่ง', 'ทดสอบ', '1', 3, 9),"
    " (3, '1100000000011', 'นาย', 'หนึ่ง', 'ทดสอบ', '1', 1, 2),"
    " (4, '1100000000022', 'นาง', 'สอง', 'ทดสอบ', '2', 1, 9),"
    " (5, '1100000000022', 'นาง', 'สอง', 'ทดสอบ', '2', 1, 1),"
    " (6, '', 'นาย', 'หก', 'ทดสอบ', '1', 1, 9),"
    " (7, '', 'นาย', 'เจ็ด', 'ทดสอบ', '1', 1, 9),"
    " (8, NULL, 'นาย', 'แปด', 'ทดสอบ', '1', 1, 9),"
    " (9, NULL, 'นาย', 'เก้า', 'ทดสอบ', '1', 1, 9),"
    " (10, '1100000000033', 'ด.ช.', 'สิบ', 'ทดสอบ', '1', 1, 9),"
    " (11, '1100000000033', 'ด.ญ.', 'สิบเอ็ด', 'ทดสอบ', '2', 1, 9),"
    " (12, '1100000000033', 'นาง', 'สิบสอง', 'ทดสอบ', '2', 1, 9),"
    " (13, '1100000000044', 'นาย', 'สิบสาม', 'ทดสอบ', '1', 1, NULL),"
    " (14, '1100000000044', 'นาย', 'สิบสี่', 'ทดสอบ', '1', 1, 9),"
    " (15, '1100000000055', 'นาย', 'สิบห้า', 'ทดสอบ', '1', 1, 9),"
    " (16, '1100000000066', 'นาย', 'สิบหก', 'ทดสอบ', '1', 1, 9),"
    " (17, '1100000000066', 'นาย', 'สิบเจ็ด', 'ทดสอบ', '1', 4, 9)");

// Person n points to patient 00000000n (13 to the 12th as well); each first name says what
// the pair shows. 8 has an empty number against none; 10 has no hn, 11 an hn without a patient;
// 14 and 15 an empty and a blank hn, which a stray patient row saved with no hn must not meet.
const QString kPersonsAndPatients =
    QStringLiteral("INSERT INTO patient (hn, cid, pname, fname, lname, sex, birthday) VALUES"
                   " ('000000001', '1100000000011', 'นาย', 'เหมือน', 'ทดสอบ', '1', '1980-01-01'),"
                   " ('000000002', '1100000000029', 'นาย', 'เลขบัตร', 'ทดสอบ', '1', '1980-01-01'),"
                   " ('000000003', '1100000000033', 'นาย', 'เพศ', 'ทดสอบ', '2', '1980-01-01'),"
                   " ('000000004', '1100000000044', 'นาย', 'วันเกิด', 'ทดสอบ', '1', '1980-01-02'),"
                   " ('000000005', '1100000000055', 'นาย', 'เลขบัตรว่าง', 'ทดสอบ', '1', '1980-01-01'),"
                   " ('000000006', '1100000000066', 'นาย', 'ไม่มีวันเกิดทั้งคู่', 'ทดสอบ', '1', NULL),"
                   " ('000000007', '1100000000077', 'นาย', 'วันเกิดว่าง', 'ทดสอบ', '1', NULL),"
                   " ('000000008', NULL, 'นาย', 'ว่างกับไม่มี', 'ทดสอบ', '1', '1980-01-01'),"
                   " ('000000009', '1100000000099', 'นาง', 'เพศว่าง', 'ทดสอบ', '2', '1980-01-01'),"
                   " ('000000012', '1100000000122', 'นาย', 'สองคนหนึ่งเอชเอ็น', 'ทดสอบ', '1', '1980-01-01'),"
                   " ('', '1100000000999', 'นาย', 'ไม่มีเอชเอ็น', 'ทดสอบ', '2', '1970-01-01');"
                   "INSERT INTO person (person_id, patient_hn, cid, pname, fname, lname, sex, birthdate) VALUES"
                   " (1, '000000001', '1100000000011', 'นาย', 'เหมือน', 'ทดสอบ', '1', '1980-01-01'),"
                   " (2, '000000002', '1100000000022', 'นาย', 'เลขบัตร', 'ทดสอบ', '1', '1980-01-01'),"
                   " (3, '000000003', '1100000000033', 'นาย', 'เพศ', 'ทดสอบ', '1', '1980-01-01'),"
                   " (4, '000000004', '1100000000044', 'นาย', 'วันเกิด', 'ทดสอบ', '1', '1980-01-01'),"
                   " (5, '000000005', NULL, 'นาย', 'เลขบัตรว่าง', 'ทดสอบ', '1', '1980-01-01'),"
                   " (6, '000000006', '1100000000066', 'นาย', 'ไม่มีวันเกิดทั้งคู่', 'ทดสอบ', '1', NULL),"
                   " (7, '000000007', '1100000000077', 'นาย', 'วันเกิดว่าง', 'ทดสอบ', '1', '1980-01-01'),"
                   " (8, '000000008', '', 'นาย', 'ว่างกับไม่มี', 'ทดสอบ', '1', '1980-01-01'),"
                   " (9, '000000009', '1100000000099', 'นาง', 'เพศว่าง', 'ทดสอบ', NULL, '1980-01-01'),"
                   " (10, NULL, '1100000000100', 'นาย', 'ไม่มีเอชเอ็น', 'ทดสอบ', '1', '1980-01-01'),"
                   " (11, '000000011', '1100000000111', 'นาย', 'ไม่มีผู้ป่วย', 'ทดสอบ', '1', '1980-01-01'),"
                   " (12, '000000012', '1100000000122', 'นาย', 'สองคนหนึ่งเอชเอ็น', 'ทดสอบ', '1', '1980-01-01'),"
                   " (13, '000000012', '1100000000133', 'นาย', 'สองคนหนึ่งเอชเอ็น', 'ทดสอบ', '1', '1980-01-01'),"
                   " (14, '', '1100000000144', 'นาย', 'เอชเอ็นว่าง', 'ทดสอบ', '1', '1980-01-01'),"
                   " (15, '   ', '1100000000155', 'นาย', 'เอชเอ็นช่องว่าง', 'ทดสอบ', '1', '1980-01-01')");

// Today is 2024-11-15. Each first name says what the person shows; 6 has two death records,
// 8 one without a date, 10 one dated 0000-00-00; person 99 of the last record does not exist.
// From 11 on, dates known only to the year or the month (2020-00-00, 2020-05-00), as clinic
// registers keep them: such a birth is after such a death only when it is so on every day the
// two dates may stand for. Under MySQL's NO_ZERO_IN_DATE they must not turn into 0000-00-00.
const QString kBirthsAndDeaths =
    QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, birthdate, person_discharge_id) VALUES"
                   " (1, '1100000000011', 'ด.ช.', 'พรุ่งนี้', 'ทดสอบ', '2024-11-16', 9),"
                   " (2, '1100000000022', 'ด.ช.', 'วันนี้', 'ทดสอบ', '2024-11-15', 9),"
                   " (3, '1100000000033', 'นาย', 'ปกติ', 'ทดสอบ', '1950-01-01', 1),"
                   " (4, '1100000000044', 'ด.ช.', 'ตายก่อนเกิดหนึ่งวัน', 'ทดสอบ', '2020-05-01', 1),"
                   " (5, '1100000000055', 'ด.ช.', 'ตายวันที่เกิด', 'ทดสอบ', '2020-05-01', 1),"
                   " (6, '1100000000066', 'นาย', 'สองระเบียนตาย', 'ทดสอบ', '2000-01-01', 1),"
                   " (7, '1100000000077', 'นาย', 'ไม่มีวันเกิด', 'ทดสอบ', NULL, 1),"
                   " (8, '1100000000088', 'นาย', 'ไม่มีวันตาย', 'ทดสอบ', '2000-01-01', 1),"
                   " (9, '1100000000099', 'นาย', 'ทั้งสองอย่าง', 'ทดสอบ', '2030-01-01', 1),"
                   " (10, '1100000000100', 'นาย', 'วันตายศูนย์', 'ทดสอบ', '2000-01-01', 1),"
                   " (11, '1100000000111', 'นาย', 'ตายปีเดียวกันไม่รู้เดือน', 'ทดสอบ', '2020-05-01', 1),"
                   " (12, '1100000000122', 'ด.ช.', 'เกิดปีหลังตายรู้แค่ปี', 'ทดสอบ', '2021-01-01', 1),"
                   " (13, '1100000000133', 'นาย', 'ตายรู้แค่ปี', 'ทดสอบ', '1930-01-01', 1),"
                   " (14, '1100000000144', 'ด.ช.', 'เกิดรู้แค่เดือนหลังตาย', 'ทดสอบ', '2020-06-00', 1),"
                   " (15, '1100000000155', 'ด.ช.', 'เกิดรู้แค่เดือนเดียวกับวันตาย', 'ทดสอบ', '2020-05-00', 1),"
                   " (16, '1100000000166', 'ด.ช.', 'รู้แค่ปีทั้งคู่', 'ทดสอบ', '2020-00-00', 1),"
                   " (17, '1100000000177', 'ด.ช.', 'เกิดเดือนหลังตายรู้แค่เดือน', 'ทดสอบ', '2020-05-01', 1),"
                   " (18, '1100000000188', 'ด.ช.', 'เดือนเดียวกันไม่รู้วันตาย', 'ทดสอบ', '2020-05-20', 1),"
                   " (19, '1100000000199', 'ด.ช.', 'เกิดปีหน้ารู้แค่ปี', 'ทดสอบ', '2025-00-00', 9),"
                   " (20, '1100000000200', 'ด.ช.', 'เกิดเดือนนี้รู้แค่เดือน', 'ทดสอบ', '2024-11-00', 9),"
                   " (21, '1100000000211', 'ด.ช.', 'เกิดเดือนหน้ารู้แค่เดือน', 'ทดสอบ', '2024-12-00', 9),"
                   " (22, '1100000000222', 'ด.ช.', 'สองระเบียนตายรู้แค่ปี', 'ทดสอบ', '2020-04-01', 1),"
                   " (23, '1100000000233', 'นาย', 'เกิดรู้แค่ปีศูนย์', 'ทดสอบ', '0000-00-00', 1);"
                   "INSERT INTO person_death (person_id, death_diag_1, death_date) VALUES"
                   " (3, 'I219', '2020-01-01'), (4, 'P369', '2020-04-30'), (5, 'P369', '2020-05-01'),"
                   " (6, 'I219', '2001-01-01'), (6, 'I219', '1999-12-31'), (7, 'R99', '2020-01-01'),"
                   " (8, 'R99', NULL), (9, 'R99', '2020-01-01'), (10, 'R99', '0000-00-00'),"
                   " (99, 'R99', '1900-01-01'), (11, 'R99', '2020-00-00'), (12, 'R99', '2020-00-00'),"
                   " (13, 'R99', '1995-00-00'), (14, 'R99', '2020-05-31'), (15, 'R99', '2020-05-15'),"
                   " (16, 'R99', '2020-03-00'), (17, 'R99', '2020-04-00'), (18, 'R99', '2020-05-00'),"
                   " (22, 'R99', '2020-00-00'), (22, 'R99', '2020-03-05'), (23, 'R99', '1990-00-00')");

// vn: yymmddhhmmss in the Buddhist era; the range of the case is October 2024. By vn: 1005 has
// its principal, 1006 no diagnosis, 1007 other types only, 0930 and 1101 lie outside the range,
// 1010 has its principal among others, 1011/08 a code without a type, 1011/09 no patient
// record; the principal of 0930 carries another date, and counts by vn.
const QString kVisits = QStringLiteral("INSERT INTO patient (hn, cid, pname, fname, lname) VALUES"
                                       " ('000000001', '1100000000011', 'นาย', 'หนึ่ง', 'ทดสอบ');"
                                       "INSERT INTO ovst (vn, hn, vstdate, vsttime) VALUES"
                                       " ('671005080000', '000000001', '2024-10-05', '08:00:00'),"
                                       " ('671006080000', '000000001', '2024-10-06', '08:00:00'),"
                                       " ('671007080000', '000000001', '2024-10-07', '08:00:00'),"
                                       " ('670930080000', '000000001', '2024-09-30', '08:00:00'),"
                                       " ('671101080000', '000000001', '2024-11-01', '08:00:00'),"
                                       " ('671001080000', '000000001', '2024-10-01', '08:00:00'),"
                                       " ('671031080000', '000000001', '2024-10-31', '08:00:00'),"
                                       " ('671010080000', '000000001', '2024-10-10', '08:00:00'),"
                                       " ('671011080000', '000000001', '2024-10-11', '08:00:00'),"
                                       " ('671011090000', '000000999', '2024-10-11', '09:00:00');"
                                       "INSERT INTO ovstdiag (vn, hn, vstdate, icd10, diagtype) VALUES"
                                       " ('671005080000', '000000001', '2024-10-05', 'J069', '1'),"
                                       " ('671007080000', '000000001', '2024-10-07', 'Z000', '4'),"
                                       " ('671007080000', '000000001', '2024-10-07', 'E119', '2'),"
                                       " ('671010080000', '000000001', '2024-10-10', 'I10', '2'),"
                                       " ('671010080000', '000000001', '2024-10-10', 'E119', '1'),"
                                       " ('671011080000', '000000001', '2024-10-11', 'J069', NULL),"
                                       " ('670930080000', '000000001', '2024-10-07', 'J069', '1')");

// 14 and 18 lie outside October 2024; 13 (a letter fourth) is in shape; 19 to 21 hide a line
// feed (which the server's $ matches before), a carriage return or a tab.
const QString kCodes = QStringLiteral("INSERT INTO ovstdiag (ovst_diag_id, vn, hn, vstdate, icd10, diagtype) VALUES"
                                      " (1, 'v01', '1', '2024-10-05', 'J069', '1'),"
                                      " (2, 'v02', '1', '2024-10-05', 'I10', '1'),"
                                      " (3, 'v03', '1', '2024-10-05', 'S0100', '1'),"
                                      " (4, 'v04', '1', '2024-10-05', 'J06.9', '1'),"
                                      " (5, 'v05', '1', '2024-10-05', 'j069', '1'),"
                                      " (6, 'v06', '1', '2024-10-05', 'J069 ', '1'),"
                                      " (7, 'v07', '1', '2024-10-05', NULL, '1'),"
                                      " (8, 'v08', '1', '2024-10-05', '', '1'),"
                                      " (9, 'v09', '1', '2024-10-05', 'J0', '1'),"
                                      " (10, 'v10', '1', '2024-10-05', 'S01001', '1'),"
                                      " (11, 'v11', '1', '2024-10-05', '1069', '1'),"
                                      " (12, 'v12', '1', '2024-10-05', 'JA69', '1'),"
                                      " (13, 'v13', '1', '2024-10-05', 'Z00A', '1'),"
                                      " (14, 'v14', '1', '2024-09-30', 'J06.9', '1'),"
                                      " (15, 'v15', '1', '2024-10-05', 'ก069', '1'),"
                                      " (16, 'v16', '1', '2024-10-05', 'Z00a', '1'),"
                                      " (17, 'v17', '1', '2024-10-31', ' J069', '4'),"
                                      " (18, 'v18', '1', '2024-11-01', 'x', '4'),"
                                      " (19, 'v19', '1', '2024-10-05', CONCAT('I10', CHAR(10)), '1'),"
                                      " (20, 'v20', '1', '2024-10-05', CONCAT('J069', CHAR(13)), '1'),"
                                      " (21, 'v21', '1', '2024-10-05', CONCAT('J0', CHAR(9), '69'), '1')");

const QString kWrongDigit = QStringLiteral("หลักที่ 13 ไม่ตรงกับหลักตรวจสอบ");
const QString kNoNumber = QStringLiteral("ไม่ได้บันทึกเลขบัตร");
const QString kNot13 = QStringLiteral("ไม่ใช่ตัวเลข 13 หลัก");
const QString kFuture = QStringLiteral("วันเกิดเป็นวันในอนาคต");
const QString kAfterDeath = QStringLiteral("วันเกิดอยู่หลังวันตาย");
const QString kShape = QStringLiteral("ไม่ใช่รูปแบบรหัส ICD-10");

const std::vector<Case> kCases = {
    {"cid-check-digit",
     "person_id",
     "problem",
     kPersonsForCheckDigit,
     {{"2", kWrongDigit},
      {"3", kNoNumber},
      {"4", kNoNumber},
      {"5", kNot13},
      {"6", kNot13},
      {"9", kWrongDigit},
      {"11", kWrongDigit},
      {"13", kWrongDigit}}},
    {"cid-shared",
     "person_id",
     "persons",
     kSharedNumbers,
     {{"1", "2"}, {"2", "2"}, {"10", "3"}, {"11", "3"}, {"12", "3"}, {"16", "2"}, {"17", "2"}}},
    {"person-patient-differ",
     "person_id",
     "differs",
     kPersonsAndPatients,
     {{"2", "เลขบัตรประชาชน"},
      {"3", "เพศ"},
      {"4", "วันเกิด"},
      {"5", "เลขบัตรประชาชน"},
      {"7", "วันเกิด"},
      {"9", "เพศ"},
      {"13", "เลขบัตรประชาชน"}}},
    {"birthdate-impossible",
     "person_id",
     "problem",
     kBirthsAndDeaths,
     {{"1", kFuture},
      {"4", kAfterDeath},
      {"6", kAfterDeath},
      {"9", kFuture + QStringLiteral(", ") + kAfterDeath},
      {"12", kAfterDeath},
      {"14", kAfterDeath},
      {"17", kAfterDeath},
      {"19", kFuture},
      {"21", kFuture},
      {"22", kAfterDeath}}},
    // the death date shown is the record the birth is certainly after, as the register keeps it
    {"birthdate-impossible",
     "person_id",
     "death_date",
     kBirthsAndDeaths,
     {{"1", ""},
      {"4", "2020-04-30"},
      {"6", "1999-12-31"},
      {"9", "2020-01-01"},
      {"12", "2020-00-00"},
      {"14", "2020-05-31"},
      {"17", "2020-04-00"},
      {"19", ""},
      {"21", ""},
      {"22", "2020-03-05"}}},
    {"visit-no-principal-dx",
     "vn",
     "diagnoses",
     kVisits,
     {{"671001080000", ""},
      {"671006080000", ""},
      {"671007080000", "E119 (2), Z000 (4)"},
      {"671011080000", "J069 (-)"},
      {"671011090000", ""},
      {"671031080000", ""}}},
    {"icd10-shape",
     "ovst_diag_id",
     "problem",
     kCodes,
     {{"4", "มีจุด"},
      {"5", "ตัวพิมพ์เล็ก"},
      {"6", "มีช่องว่าง"},
      {"7", "ไม่ได้บันทึกรหัส"},
      {"8", "ไม่ได้บันทึกรหัส"},
      {"9", kShape},
      {"10", kShape},
      {"11", kShape},
      {"12", kShape},
      {"15", kShape},
      {"16", "ตัวพิมพ์เล็ก"},
      {"19", "มีช่องว่าง"},
      {"20", "มีช่องว่าง"},
      {"21", "มีช่องว่าง"},
      {"17", "มีช่องว่าง"}}},
};

class ShippedCheck : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { ASSERT_TRUE(testdb::serverAvailable()) << "test server not running"; }
};

TEST_P(ShippedCheck, ListsTheRecordsThatBreakItsRuleAndNoOther)
{
    const Case& k = GetParam();
    const catalog::Catalog shipped = catalog::withCheckFiles({}, {QStringLiteral(MIDRAS_SOURCE_DIR "/checks")});
    for (const auto& p : shipped.problems)
        ADD_FAILURE() << p.path.toStdString() << ":" << p.line << ": " << p.reason.toStdString();
    const catalog::Check* check = shipped.find(QString::fromLatin1(k.check));
    ASSERT_NE(check, nullptr) << k.check;

    testdb::ClinicDb clinic;
    clinic.exec(k.fixture);
    auto conn = clinic.connection(kNow);
    db::Query q(conn.get());
    // the person checks take no dates; the visit checks take the range
    const QStringList values = check->report.parameters.isEmpty() ? QStringList() : QStringList{k.from, k.to};
    report::openReport(q, check->report, values);

    std::vector<Row> rows;
    for (int i = 0; i < q.recordCount(); ++i)
        rows.push_back({db::valueText(q.value(i, QString::fromLatin1(k.key))),
                        db::valueText(q.value(i, QString::fromLatin1(k.detail)))});
    EXPECT_EQ(rows, k.expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& item) {
                             std::string name = item.param.check;
                             // a check listed again names the column it is read by
                             for (size_t i = 0; i < item.index; ++i)
                                 if (std::string(kCases[i].check) == name) {
                                     name += std::string("_") + item.param.detail;
                                     break;
                                 }
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}   // namespace
