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

}   // namespace text
