/*
 * Builds the visit tables from the patients already generated: visits() decides how many visits
 * each patient gets and on which days, sorts them, and hands them to writeVisits, which writes
 * ovst, vn_stat, ovstdiag and dtmain one day at a time. Children the dental windows list get only
 * dental visits between the fiscal year's start and the school year's end. Everyone else gets a
 * count weighted by age, by whether they have a person row and by how much of the visit period
 * they were alive. Visits and their rows draw from one shared stream, so changing the order of
 * draws changes the output; the planted keying errors come from a stream of their own.
 */
#include "generator_p.h"
#include "thai_data.h"
#include <algorithm>
#include <stdexcept>

namespace demo {

using namespace lists;

void Generator::visits()
{
    writePersons();
    // Visits draw from their own fork of the root stream.
    Rng r = root_.fork(9);
    const QDate childFrom = fyStart_;
    const QDate childTo = std::min(schoolEnd_, o_.today);
    // Both ends count, so 1 Oct 2015 to 30 Sep 2016 gives 366 days.
    const qint64 period = o_.today.toJulianDay() - kFirstVisitDay.toJulianDay() + 1;

    // the children the dental windows list: residents aged 0-12 at the fiscal year's start,
    // and first-grade pupils
    for (Patient& t : patients_) {
        // Patients without a person row never enter the dental windows.
        if (t.person < 0)
            continue;
        const Person& p = persons_[size_t(t.person)];
        const int age = completedYears(p.birth, fyStart_);
        if (!((resident(p) && age >= 0 && age <= 12) || p.pupil1))
            continue;
        // About 45% Covered, 25% Mixed and 30% NoDental.
        const int x = r.below(100);
        t.dental = x < 45 ? Patient::Covered : x < 70 ? Patient::Mixed : Patient::NoDental;
    }

    // False when the patient was born after today or died before the first visit day.
    auto window = [&](const Patient& t, QDate& from, QDate& to) {
        from = kFirstVisitDay;
        if (t.birthday.isValid() && t.birthday > from)
            from = t.birthday;
        to = o_.today;
        if (t.deathday.isValid() && t.deathday < to)
            to = t.deathday;
        return from <= to;
    };
    auto weightOf = [&](const Patient& t) {
        const int age = completedYears(t.birthday, o_.today);
        // Example: a three-year-old with no person row weighs 2.0 * 0.45 = 0.9, and alive for half
        // the period 0.45.
        double w = age < 0 ? 0.8 : age < 5 ? 2.0 : age < 15 ? 0.8 : age < 40 ? 0.7 : age < 60 ? 1.2 : 2.0;
        if (t.person < 0)
            w *= 0.45;
        QDate from, to;
        if (!window(t, from, to))
            return 0.0;
        return w * double(to.toJulianDay() - from.toJulianDay() + 1) / double(period);
    };
    double total = 0;
    for (const Patient& t : patients_)
        if (t.dental != Patient::Covered)
            total += weightOf(t);
    // Each patient draws on average about weight * base visits, so the sum over everyone not
    // Covered comes to about ten per person.
    const double base = total > 0 ? 10.0 * o_.persons / total : 0;

    std::vector<Visit> all;
    all.reserve(size_t(o_.persons) * 11);
    auto add = [&](const QDate& d, int patient, VisitKind kind) {
        all.push_back({int(d.toJulianDay()), patient, std::uint32_t(r.next()), kind});
    };
    auto childWindow = [&](const Patient& t, QDate& from, QDate& to) {
        from = childFrom;
        // A child's dental window opens at six months old.
        if (t.birthday.isValid() && t.birthday.addDays(180) > from)
            from = t.birthday.addDays(180);
        to = childTo;
        return from <= to;
    };
    for (int i = 0; i < int(patients_.size()); ++i) {
        const Patient& t = patients_[size_t(i)];
        QDate cf, ct;
        // A Covered child whose window is empty, such as one under six months at its end, falls
        // through to ordinary visits.
        if (t.dental == Patient::Covered && childWindow(t, cf, ct)) {
            // every visit of these children is a dental one in the window, so whichever
            // joined row a grouped query keeps, it shows a service
            for (int k = r.between(1, 2); k > 0; --k)
                add(dayBetween(r, cf, ct), i, ChildDental);
            continue;
        }
        QDate from, to;
        if (window(t, from, to)) {
            const int n = int(weightOf(t) * base * 2 * r.unit() + r.unit());
            for (int k = 0; k < n; ++k) {
                QDate d = dayBetween(r, from, to);
                // clinics rarely open at weekends
                if (d.dayOfWeek() >= 6 && r.chance(0.85)) {
                    // Saturday moves two days and Sunday one day to the following Monday, unless
                    // that Monday is past the window's end.
                    const QDate monday = d.addDays(8 - d.dayOfWeek());
                    if (monday <= to)
                        d = monday;
                }
                const bool dental = t.dental != Patient::NoDental && r.chance(0.16);
                add(d, i, dental ? Dental : General);
            }
        }
        if (t.dental == Patient::Mixed && childWindow(t, cf, ct))
            add(dayBetween(r, cf, ct), i, ChildDental);
        // A visit after death comes with, half the time, another one between the day after death
        // and that visit.
        if (t.afterDeathVisit.isValid()) {
            add(t.afterDeathVisit, i, General);
            if (t.deathday.isValid() && r.chance(0.5))
                add(dayBetween(r, t.deathday.addDays(1), t.afterDeathVisit), i, General);
        }
    }
    // Ordering by the random key shuffles each day's visits reproducibly; writeVisits relies on
    // equal days being adjacent.
    std::sort(all.begin(), all.end(), [](const Visit& a, const Visit& b) {
        if (a.day != b.day)
            return a.day < b.day;
        if (a.key != b.key)
            return a.key < b.key;
        return a.patient < b.patient;
    });
    writeVisits(all, r);
}

void Generator::writeVisits(const std::vector<Visit>& all, Rng& r)
{
    TableFile ovst(folder_, QStringLiteral("ovst"));
    TableFile stat(folder_, QStringLiteral("vn_stat"));
    TableFile diag(folder_, QStringLiteral("ovstdiag"));
    TableFile dt(folder_, QStringLiteral("dtmain"));
    qint64 diagId = 0, dtId = 0;
    std::vector<const char*> codes;
    // One mark per entry of `all`, in the same order.
    const std::vector<char> spoiled = spoiledVisits(all);
    size_t i = 0;
    while (i < all.size()) {
        size_t j = i;
        while (j < all.size() && all[j].day == all[i].day)
            ++j;
        const QDate day = QDate::fromJulianDay(all[i].day);
        const std::string date = dateText(day);
        char be[24];
        // Buddhist-era year in two digits, then month and day: 1 Mar 2016 gives 590301.
        std::snprintf(be, sizeof be, "%02d%02d%02d", (day.year() + 543) % 100, day.month(), day.day());
        // opening hours 07:30 onwards; one second apart at the least, so vn stays unique
        const int count = int(j - i);
        // Example: 100 visits give 342, capped to 240 seconds apart. The jitter stays below step,
        // so each visit keeps a slot of its own and times, and so vn, never repeat within a day.
        const int step = std::max(1, std::min(240, 34200 / std::max(1, count)));
        for (size_t k = i; k < j; ++k) {
            const Visit& v = all[k];
            const Patient& t = patients_[size_t(v.patient)];
            // 27000 seconds is 07:30.
            const int secs = std::min(86399, 27000 + int(k - i) * step + (step > 1 ? r.below(step) : 0));
            char tm[40], vn[48];
            std::snprintf(tm, sizeof tm, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
            std::snprintf(vn, sizeof vn, "%s%02d%02d%02d", be, secs / 3600, secs / 60 % 60, secs % 60);
            ovst.f(vn).f(t.hn).f(date).f(tm).end();
            stat.f(vn).f(t.hn).f(t.cid).f(date).end();

            diagnoses(v, t, day, r, codes);
            const char spoil = spoiled[k];
            for (size_t c = 0; c < codes.size(); ++c) {
                // The type is drawn even for visits that lose their diagnoses, so the stream
                // advances as it would without the mark.
                char type = c == 0 ? '1' : typeOf(codes[c], r);
                if (spoil == kNoDiagnosis)
                    continue;
                if (c == 0 && spoil == kPrincipalAsOther)
                    type = '4';
                // Only the principal code is misshapen.
                const std::string code = c == 0 ? misshapen(codes[c], spoil) : std::string(codes[c]);
                diag.n(++diagId).f(vn).f(t.hn).f(date).f(tm).f(code).c(type).end();
            }
            if (v.kind != General) {
                std::vector<const char*> procs;
                auto addProc = [&procs](const char* c) {
                    if (std::find(procs.begin(), procs.end(), c) == procs.end())
                        procs.push_back(c);
                };
                // Child visits pick 1-3 times among exam, brushing and fluoride with equal odds;
                // repeats are dropped.
                if (v.kind == ChildDental) {
                    for (int n = r.between(1, 3); n > 0; --n) {
                        const int x = r.below(3);
                        addProc(x == 0 ? dentalExam : x == 1 ? r.pick(toothBrushing) : r.pick(fluoride));
                    }
                } else {
                    if (r.chance(0.6))
                        addProc(dentalExam);
                    for (int n = r.between(1, 2); n > 0; --n) {
                        const int x = r.below(10);
                        addProc(x < 6 ? r.pick(otherDental) : x < 8 ? r.pick(toothBrushing) : r.pick(fluoride));
                    }
                }
                for (const char* p : procs)
                    dt.n(++dtId).f(vn).f(t.hn).f(p).f(date).end();
            }
        }
        i = j;
    }
    done(QStringLiteral("ovst"), ovst);
    done(QStringLiteral("vn_stat"), stat);
    done(QStringLiteral("ovstdiag"), diag);
    done(QStringLiteral("dtmain"), dt);
}

std::vector<char> Generator::spoiledVisits(const std::vector<Visit>& all) const
{
    std::vector<char> out(all.size(), 0);
    // Seeded apart from the main stream, so the same visits are spoiled whatever the other draws.
    Rng r = Rng(o_.seed).fork(12);
    std::vector<size_t> recent;
    for (size_t k = 0; k < all.size(); ++k)
        if (all[k].day >= fySoFar_.toJulianDay())
            recent.push_back(k);
    static const char kinds[] = {kNoDiagnosis, kPrincipalAsOther, kDot, kLowerCase, kLetterO};
    for (const char kind : kinds) {
        const bool principal = kind == kNoDiagnosis || kind == kPrincipalAsOther;
        // With plant_ 6 (3000 persons), three visits each get the two principal marks and two each
        // the code-shape marks. Erasing the chosen entry keeps any visit from getting two marks.
        for (int n = principal ? plant_ / 2 : plant_ / 3; n > 0 && !recent.empty(); --n) {
            const size_t at = size_t(r.below(int(recent.size())));
            out[recent[at]] = kind;
            recent.erase(recent.begin() + qsizetype(at));
        }
    }
    return out;
}

std::string Generator::misshapen(const char* code, char spoil)
{
    std::string c = code;
    // J069 becomes J06.9; codes of three characters or fewer fall through to the lowercase change.
    if (spoil == kDot && c.size() > 3)
        return c.insert(3, ".");
    if (spoil == kLetterO && (c[1] == '0' || c[2] == '0')) {
        // Only the first zero in position 1 or 2 becomes the letter O.
        c[c[1] == '0' ? 1 : 2] = 'O';
        return c;
    }
    // Only the first letter is lowered, assuming it is an uppercase letter: J069 becomes j069.
    if (spoil == kDot || spoil == kLetterO || spoil == kLowerCase)
        c[0] = char(c[0] - 'A' + 'a');
    return c;
}

char Generator::typeOf(const char* code, Rng& r)
{
    if (isExternalCause(code))
        return '5';
    // Pointers are compared, not text, so only the exact entries of the chronic list match.
    for (const char* c : chronic)
        if (c == code)
            return '2';
    // 4% type 3, the rest type 4.
    return r.chance(0.04) ? '3' : '4';
}

void Generator::diagnoses(const Visit& v, const Patient& t, const QDate& day, Rng& r, std::vector<const char*>& codes)
{
    codes.clear();
    // Repeats are checked by pointer, so a code drawn twice appears once.
    auto add = [&codes](const char* c) {
        if (std::find(codes.begin(), codes.end(), c) == codes.end())
            codes.push_back(c);
    };
    if (v.kind != General) {
        add(r.pick(dentalDiagnoses));
        if (r.chance(0.3))
            add(r.pick(others));
        return;
    }
    // Age on the visit day, not today.
    const int age = completedYears(t.birthday, day);
    int x = r.below(1000);
    // principal diagnosis by group, per mille
    static const int groups[] = {260, 180, 90, 80, 70, 140, 80, 40, 30, 15, 15};
    int g = 0;
    // Walks the cumulative shares: x = 450 leaves 190 after group 0, 10 after group 1, so g = 2
    // (digestive). The first ten groups sum to 985, so the last 15 fall to the default.
    while (g < 10 && x >= groups[g])
        x -= groups[g++];
    bool injury = false;
    switch (g) {
    case 0:
        add(r.pick(respiratory));
        break;
    case 1:
        add(age >= 30 ? r.pick(chronic) : r.pick(respiratory));
        break;
    case 2:
        add(r.pick(digestive));
        break;
    case 3:
        add(r.pick(infectious));
        break;
    case 4:
        add(r.pick(injuries));
        injury = true;
        break;
    case 5:
        add(r.pick(others));
        break;
    case 6:
        add(r.pick(checkups));
        break;
    case 7:
        add(r.pick(genitourinary));
        break;
    case 8:
        add(r.pick(nervous));
        break;
    case 9:
        add(r.pick(externalCauses));
        break;   // keyed as principal: the audit samples these
    default:
        add(r.pick(earlyDigestive));
        break;
    }
    if (injury && r.chance(0.75))
        add(r.pick(externalCauses));
    int extra = r.below(100);
    // 12% none, 30% one, 30% two, 28% three extra codes; repeats are dropped, so fewer may be
    // added.
    extra = extra < 12 ? 0 : extra < 42 ? 1 : extra < 72 ? 2 : 3;
    for (int e = 0; e < extra; ++e) {
        if (age >= 35 && r.chance(0.5))
            add(r.pick(chronic));
        else
            add(r.chance(0.5) ? r.pick(others) : r.pick(respiratory));
    }
}

}   // namespace demo
