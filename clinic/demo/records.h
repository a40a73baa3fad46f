/*
 * Records for the synthetic clinic and small helpers that draw from Rng. Person and Patient point
 * at each other by index (Person::patient, Patient::person, where -1 means none). Visit stores its
 * day as a Julian day number with a random key for ordering within a day. The helpers draw dates
 * in a range, random digit strings and a 13-digit number with a check digit.
 */
#pragma once
#include "rng.h"
#include <QDate>
#include <cstdint>
#include <string>

namespace demo {

// ---- the population -----------------------------------------------------------------------

struct Person {
    int id = 0;
    int house = 0;
    int village = 0;
    int patient = -1;   // index into patients
    std::string cid;
    const char* pname = nullptr;
    const char* fname = nullptr;
    const char* lname = nullptr;
    char sex = '1';
    QDate birth;
    char marry = '1';
    char education = '0';
    const char* occupation = "000";
    const char* religion = "01";
    const char* nationality = "99";
    char hasRegist = 'Y';
    int registType = 1;
    int discharge = 9;
    int laborType = 0;   // 0: NULL
    char death = 'N';
    QDate deathDate;
    bool monk = false;
    bool pupil1 = false;   // a first-grade pupil record that the pupils' window can list
};

struct Patient {
    std::string hn;
    std::string cid;
    const char* pname = nullptr;
    const char* fname = nullptr;
    const char* lname = nullptr;
    char sex = '1';
    QDate birthday;
    std::string addrpart;
    std::string moopart;
    char typeArea = '4';
    char death = 'N';
    QDate deathday;
    int person = -1;
    enum Dental { NoPlan, Covered, Mixed, NoDental } dental = NoPlan;
    QDate afterDeathVisit;   // planted: a visit after the day of death
};

enum VisitKind : std::uint8_t { General, Dental, ChildDental };

struct Visit {
    // Days are stored as Julian day numbers, so they compare and sort as plain integers.
    int day;   // Julian day
    int patient;
    std::uint32_t key;   // random order within a day
    VisitKind kind;
};

struct Village {
    int id;
    std::string moo;
    const char* address;
};

// One year is subtracted while the birthday has not yet come in the year of at. For example, birth
// 2000-06-15 at 2020-06-14 gives 19, and an invalid birth gives -1.
inline int completedYears(const QDate& birth, const QDate& at)
{
    if (!birth.isValid())
        return -1;
    int years = at.year() - birth.year();
    if (at.month() < birth.month() || (at.month() == birth.month() && at.day() < birth.day()))
        --years;
    return years;
}

// Both ends are included. A range from Jan 1 to Jan 3 draws next() modulo 3, giving offsets 0 to
// 2, and to on or before from returns from.
inline QDate dayBetween(Rng& r, const QDate& from, const QDate& to)
{
    const qint64 a = from.toJulianDay(), b = to.toJulianDay();
    if (b <= a)
        return from;
    return QDate::fromJulianDay(a + qint64(r.next() % std::uint64_t(b - a + 1)));
}

inline std::string digits(Rng& r, int count)
{
    // Each digit comes from below(10), so the string can have leading zeros.
    std::string s;
    for (int i = 0; i < count; ++i)
        s += char('0' + r.below(10));
    return s;
}

// 13 digits with the check digit of Thai identity numbers.
inline std::string withCheckDigit(std::string twelve)
{
    // The first twelve characters must be digits, weighted from 13 down to 2. For twelve 1s the
    // sum is 90, 90 % 11 is 2, and 11 - 2 is 9, so the check digit is 9.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve[size_t(i)] - '0') * (13 - i);
    twelve += char('0' + (11 - sum % 11) % 10);
    return twelve;
}

}   // namespace demo
