#pragma once
#include <QDate>
#include <QString>

// The Thai calendar as the program shows it: Gregorian months and days, the Buddhist-era year.
namespace text {

inline constexpr int BuddhistEraOffset = 543;

inline int buddhistYear(int gregorianYear)
{
    return gregorianYear + BuddhistEraOffset;
}

inline int gregorianYear(int buddhistYear)
{
    return buddhistYear - BuddhistEraOffset;
}

// "5 มกราคม 2570", or "5 ม.ค. 2570" with shortMonth; empty for an invalid day.
QString thaiDate(const QDate& day, bool shortMonth = false);

// How a typed date is shown back: day first with slashes ("01/10/2568"), as Thai staff write
// dates, or year first with hyphens ("2568-10-01"); the year in the Buddhist era or the
// Christian era. The default is how Thai staff read dates: "dd/mm/yyyy", Buddhist era.
struct DateForm {
    bool buddhistEra = true;
    bool yearFirst = false;
    bool operator==(const DateForm&) const = default;
};

// A typed text read as a day: the day (null when the text is no date, or is empty) and the
// form it was typed in.
struct TypedDate {
    QDate date;
    DateForm form;
};

// Reads "d/m/yyyy" and "dd/mm/yyyy" (also with "-" or "." between the parts) and "yyyy-m-d"
// (also with "/" or "."), blanks around, Thai digits as well as Arabic ones. A year of 2400
// or more is Buddhist era: no clinic record is dated after that Christian year.
TypedDate readDate(const QString& typed);

// `day` in `form`, two-digit day and month: "01/10/2568", "2025-10-01"; empty for a null day.
QString dateText(const QDate& day, DateForm form = {});

}   // namespace text
