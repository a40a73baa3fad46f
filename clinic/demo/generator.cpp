/*
 * Builds a made-up clinic database as table files in a folder: places and villages, households and
 * persons, patient registrations, deaths, pregnancies, pupils and providers, then plants known
 * faults for the checks to find. Generator::run calls the steps in a fixed order, and later steps
 * read what earlier ones left in the shared members. These are villages_, persons_, houseNumbers_,
 * patients_ (linked to persons_ by index both ways), cids_ (which keeps identity numbers unique),
 * afterDeath_ and summary_. Each step draws from an Rng of its own, forked from root_ or from one
 * made of o_.seed. done() closes each table file and records its name and row count in the Summary
 * that generate returns.
 */
#include "generator_p.h"
#include "thai_data.h"
#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace demo {

using namespace lists;

// The order matters. population needs the villages that places made. patients copies each person
// after plantPersonErrors has altered titles, numbers and birth dates, so patient records carry
// the same values. deaths reads patients_, and plantRecordErrors needs the patient links and the
// after-death visits that deaths sets.
Summary Generator::run()
{
    places();
    population();
    plantPersonErrors();
    patients();
    deaths();
    pregnancies();
    pupils();
    providers();
    plantRecordErrors();
    visits();
    return summary_;
}

// The table's name and whatever finish() returns go into the two lists of summary_ at the same
// position; rowsOf relies on that pairing.
void Generator::done(const QString& table, TableFile& f)
{
    summary_.tables << table;
    summary_.rows << f.finish();
}

// A draw already in cids_ is thrown away and redrawn, so each number handed out differs from every
// number in the set at that moment, whether it goes to a person, an outsider or a provider.
std::string Generator::newCid(Rng& r, char first)
{
    for (;;) {
        std::string c = withCheckDigit(std::string(1, first) + digits(r, 11));
        if (cids_.insert(c).second)
            return c;
    }
}

void Generator::places()
{
    TableFile ta(folder_, QStringLiteral("thaiaddress"));
    for (const Place& p : lists::places)
        ta.f(p.id).t(p.name).end();
    done(QStringLiteral("thaiaddress"), ta);

    // Area villages grow with the population, one per 4,000 persons above a floor of 6, capped at
    // 40: 3,000 persons give 6, 60,000 give 21, 200,000 give 40. The first half, rounded up, lie
    // in places[0] and the rest in places[1]; with 21 villages, 1 to 11 and 12 to 21.
    const int inArea = std::clamp(6 + o_.persons / 4000, 6, 40);
    for (int i = 1; i <= inArea; ++i)
        villages_.push_back({i, std::to_string(i), i <= (inArea + 1) / 2 ? lists::places[0].id : lists::places[1].id});
    // the villages outside the area, where non-residents who come for care live
    villages_.push_back({98, "0", lists::places[2].id});
    // population counts on these two being the last two entries of villages_.
    villages_.push_back({99, "0", lists::places[3].id});
    TableFile v(folder_, QStringLiteral("village"));
    for (const Village& x : villages_)
        v.n(x.id).f(x.moo).f(x.address).end();
    done(QStringLiteral("village"), v);
}

// Picks an age band by weight, then an age within it. The weights add to 100; a draw of 25 passes
// the first band (leaving 19) and the second (leaving 6), and lands in 15 to 29.
int Generator::drawAge(Rng& r)
{
    static const int bounds[][3] = {{0, 4, 6},    {5, 14, 13},  {15, 29, 20}, {30, 44, 21},
                                    {45, 59, 22}, {60, 74, 13}, {75, 95, 5}};
    int x = r.below(100);
    for (const auto& b : bounds) {
        if (x < b[2])
            return r.between(b[0], b[1]);
        x -= b[2];
    }
    // Reached only by a draw that passes every band.
    return 40;
}

// Makes households until persons_ reaches o_.persons. Each house number is kept in houseNumbers_
// at houseId - 1, where patients looks it up. Members of a household share its village,
// registration type and nationality, and usually its family name.
void Generator::population()
{
    Rng r = root_.fork(2);
    TableFile houses(folder_, QStringLiteral("house"));
    int houseId = 0;
    const int areaVillages = int(villages_.size()) - 2;
    while (int(persons_.size()) < o_.persons) {
        ++houseId;
        int regist;
        const int x = r.below(100);
        // Registration type by weight: 72% type 1, 8% type 2, 11% type 3, 5% type 4 and 4% type 5.
        regist = x < 72 ? 1 : x < 80 ? 2 : x < 91 ? 3 : x < 96 ? 4 : 5;
        // Type 4 households go to the two villages outside the area (98 and 99); all others go to
        // one of the first areaVillages entries.
        const Village& v =
            regist == 4 ? villages_[size_t(areaVillages + r.below(2))] : villages_[size_t(r.below(areaVillages))];
        // House numbers run from 1 to 250, and about 15% get a sub-number such as "17/3".
        std::string number = std::to_string(1 + r.below(250));
        if (r.chance(0.15))
            number += "/" + std::to_string(1 + r.below(9));
        houses.n(houseId).f(number).end();
        houseNumbers_.push_back(number);
        const bool foreign = regist >= 3 && r.chance(0.18);
        const char* nationality = "99";
        if (foreign)
            nationality = r.chance(0.6) ? "48" : r.chance(0.6) ? "56" : "57";
        const char* family = foreign ? r.pick(foreignLastNames) : r.pick(lastNames);
        // The last household is cut short so the count lands exactly on o_.persons: with 3,000
        // wanted and 2,998 made, a drawn size of 5 becomes 2.
        const int size = std::min(1 + r.below(6), o_.persons - int(persons_.size()));
        for (int m = 0; m < size; ++m) {
            Person p;
            p.id = int(persons_.size()) + 1;
            p.house = houseId;
            p.village = v.id;
            p.registType = regist;
            p.nationality = nationality;
            p.hasRegist = regist <= 2 ? 'Y' : 'N';
            p.sex = r.chance(0.49) ? '1' : '2';
            const int age = foreign ? r.between(16, 50) : drawAge(r);
            p.birth = o_.today.addYears(-age).addDays(-r.below(365));
            p.lname = (m == 0 || r.chance(0.8)) ? family : (foreign ? r.pick(foreignLastNames) : r.pick(lastNames));
            p.fname = p.sex == '1' ? (foreign ? r.pick(foreignMaleNames) : r.pick(maleNames))
                                   : (foreign ? r.pick(foreignFemaleNames) : r.pick(femaleNames));
            // Identity numbers begin with 0 for foreigners. Those born from 1984 get 1 (90%) or 2,
            // and those born earlier get 3 (85%) or 5.
            const char first = foreign   ? '0'
                : p.birth.year() >= 1984 ? (r.chance(0.9) ? '1' : '2')
                                         : (r.chance(0.85) ? '3' : '5');
            p.cid = newCid(r, first);
            if (!foreign) {
                const int rel = r.below(100);
                p.religion = rel < 95 ? "01" : rel < 99 ? "02" : "03";
            }
            // marital status, education, occupation by age
            if (age >= 18) {
                const int m2 = r.below(100);
                p.marry = m2 < 22 ? '1' : m2 < 84 ? '2' : m2 < 93 ? '3' : m2 < 97 ? '4' : '5';
            }
            // Education follows age up to 18; from 19 a code from 0 to 4 is drawn.
            p.education = age < 7 ? '0' : age < 13 ? '1' : age < 16 ? '2' : age < 19 ? '3' : char('0' + r.below(5));
            if (age < 6)
                p.occupation = "000";
            else if (age <= 22)
                p.occupation = "005";
            else if (age >= 60)
                p.occupation = r.chance(0.5) ? "000" : "001";
            else {
                static const char* const work[] = {"001", "001", "001", "002", "002", "003", "004"};
                p.occupation = r.pick(work);
            }
            if (age >= 15 && age < 60)
                p.laborType = 1 + r.below(4);
            // monks: Thai Buddhist men, about one in two hundred
            if (!foreign && p.sex == '1' && age >= 20 && std::string(p.religion) == "01" && r.chance(0.006)) {
                p.monk = true;
                p.marry = '6';
            }
            // titleFor reads monk and marry, so the title is drawn only after both are settled.
            p.pname = titleFor(p, age, r);
            // discharge: mostly still registered; deaths lean to the old
            const int d = r.below(1000);
            // Discharge by weight out of 1,000: 900 get 9, 60 get 2, 30 get 1 (death) and 10 get
            // 3. Four in five deaths under age 40 are turned back to 9. A death date falls between
            // yesterday and the later of kFirstVisitDay and the birth date.
            p.discharge = d < 900 ? 9 : d < 960 ? 2 : d < 990 ? 1 : 3;
            if (p.discharge == 1 && age < 40 && r.chance(0.8))
                p.discharge = 9;
            if (p.discharge == 1) {
                p.death = 'Y';
                p.deathDate = dayBetween(r, std::max(kFirstVisitDay, p.birth), o_.today.addDays(-1));
            }
            persons_.push_back(p);
        }
    }
    done(QStringLiteral("house"), houses);
}

// Monks get a monk title, under-15s a child's title by sex, and adult men นาย. Women whose marry
// is '1' get นางสาว, or น.ส. in 5% of cases; all other women get นาง.
const char* Generator::titleFor(const Person& p, int age, Rng& r)
{
    if (p.monk)
        return r.pick(monkTitles);
    if (age < 15)
        return p.sex == '1' ? "ด.ช." : "ด.ญ.";
    if (p.sex == '1')
        return "นาย";
    if (p.marry == '1')
        return r.chance(0.05) ? "น.ส." : "นางสาว";
    return "นาง";
}

// Plants person-level faults before any patient record exists, so patients() copies them into the
// matching patient records. Victims are picked with choose from the fork-3 stream.
void Generator::plantPersonErrors()
{
    Rng r = root_.fork(3);
    const int adultYear = o_.today.year() - 20;
    // Thai persons whose identity number begins with 0
    for (int i : choose(r, plant_, [](const Person& p) { return std::string(p.nationality) == "99"; })) {
        Person& p = persons_[size_t(i)];
        // The old number leaves cids_, so newCid may hand it out again; the new number starts with
        // 0, as foreigners' numbers do.
        cids_.erase(p.cid);
        p.cid = newCid(r, '0');
    }
    // title contradicting the sex, among living residents
    int k = 0;
    // Men get one of three female titles in turn (k runs across them) and women get นาย. Those
    // under 15 in completed years at o_.today get the other sex's child title.
    for (int i : choose(r, plant_, [this](const Person& p) { return resident(p) && !p.monk && p.birth.isValid(); })) {
        Person& p = persons_[size_t(i)];
        const bool child = completedYears(p.birth, o_.today) < 15;
        if (p.sex == '1') {
            static const char* const female[] = {"นาง", "นางสาว", "น.ส."};
            p.pname = child ? "ด.ญ." : female[k++ % 3];
        } else {
            p.pname = child ? "ด.ช." : "นาย";
        }
    }
    // monks whose marital status is not the monastic one; make sure there are monks to spoil
    int monks = 0;
    for (const Person& p : persons_)
        monks += p.monk;
    // Makes extra monks so that about plant_ + 3 exist: with plant_ 10 and 4 drawn in population,
    // up to 9 more living Thai men, born no later than 20 years before this year, become monks.
    for (int i : choose(r, std::max(0, plant_ + 3 - monks), [adultYear](const Person& p) {
             return p.sex == '1' && !p.monk && std::string(p.nationality) == "99" && p.birth.isValid()
                 && p.birth.year() <= adultYear && p.death != 'Y';
         })) {
        Person& p = persons_[size_t(i)];
        p.monk = true;
        p.marry = '6';
        p.religion = "01";
        p.pname = r.pick(monkTitles);
    }
    std::vector<int> monkIdx;
    for (int i = 0; i < int(persons_.size()); ++i)
        if (persons_[size_t(i)].monk)
            monkIdx.push_back(i);
    // Spoils max(3, plant_ / 2) monks, spread evenly over monkIdx: with 10 monks and 5 to spoil,
    // indices 0, 2, 4, 6 and 8 get marry '1', '2', '1', '4' and '1'.
    const int spoil = std::max(3, plant_ / 2);
    for (int j = 0; j < spoil && j < int(monkIdx.size()); ++j) {
        static const char lay[] = {'1', '2', '1', '4'};
        persons_[size_t(monkIdx[size_t(j * int(monkIdx.size()) / spoil)])].marry = lay[j % 4];
    }
    // a couple of records without a birth date
    for (int i : choose(r, 2, [this](const Person& p) { return resident(p) && !p.monk; }))
        persons_[size_t(i)].birth = QDate();
}

// Plants faults that must reach the person and its patient record together, so this step runs
// after patients and deaths. Its stream is Rng(o_.seed).fork(11), not a fork of root_.
void Generator::plantRecordErrors()
{
    Rng r = Rng(o_.seed).fork(11);
    // alive on both registers and not part of the planted deaths, so no other check changes
    auto living = [this](const Person& p) {
        // The patient < 0 test comes before patients_ is indexed. Anyone with an invalid birth, a
        // death on either register or a planted after-death visit is left out.
        if (p.discharge != 9 || p.death != 'N' || p.patient < 0 || !p.birth.isValid())
            return false;
        const Patient& t = patients_[size_t(p.patient)];
        return t.death == 'N' && !t.afterDeathVisit.isValid();
    };
    auto thaiNumber = [&living](const Person& p) {
        // Numbers beginning with 0, already spoiled by plantPersonErrors, are left out.
        return living(p) && std::string(p.nationality) == "99" && p.cid[0] != '0';
    };
    // the patient record carries the same number: it was keyed once, wrong
    auto renumber = [this](Person& p, const std::string& cid) {
        p.cid = cid;
        patients_[size_t(p.patient)].cid = cid;
        // The faulty number joins cids_, so newCid never hands it out afterwards.
        cids_.insert(cid);
    };
    // Thai identity numbers whose last digit is not the check digit; the first is a digit short
    const auto badDigit = choose(r, plant_, thaiNumber);
    for (size_t j = 0; j < badDigit.size(); ++j) {
        Person& p = persons_[size_t(badDigit[j])];
        std::string c = p.cid;
        // The first victim is left with 12 characters. Each other victim gets its 13th character
        // moved by 1 to 9 places mod 10, which always changes it: '7' moved by 4 gives '1'.
        if (j == 0)
            c.pop_back();
        else
            c[12] = char('0' + (c[12] - '0' + r.between(1, 9)) % 10);
        renumber(p, c);
    }
    // the number of one living resident keyed on another too
    const auto pairs = choose(r, std::max(2, plant_ / 2) * 2, thaiNumber);
    // Persons are drawn in an even count, max(2, plant_ / 2) * 2 (10 for plant_ 10), and taken two
    // at a time; the second of each pair takes the first's number on both registers. The j + 1
    // bound drops a lone last one if an odd number was found.
    for (size_t j = 0; j + 1 < pairs.size(); j += 2)
        renumber(persons_[size_t(pairs[j + 1])], persons_[size_t(pairs[j])].cid);
    // the patient record disagrees with its person: two digits swapped, or the year of birth
    const auto differ = choose(r, plant_, living);
    // Only the patient record changes: odd positions in differ move the birthday a year back, and
    // even ones alter the number.
    for (size_t j = 0; j < differ.size(); ++j) {
        Patient& t = patients_[size_t(persons_[size_t(differ[j])].patient)];
        if (j % 2 == 1) {
            t.birthday = t.birthday.addYears(-1);
            continue;
        }
        // From index 5, finds the first neighbouring pair that differs and swaps it. For example,
        // if digits 5 and 6 are both '3' and digit 7 is '8', digits 6 and 7 swap. When digits 5 to
        // 12 are all equal, digit 11 is raised by one instead, so the number always changes.
        size_t at = 5;
        while (at < 11 && t.cid[at] == t.cid[at + 1])
            ++at;
        if (t.cid[at] == t.cid[at + 1])
            t.cid[at] = char('0' + (t.cid[at] - '0' + 1) % 10);
        else
            std::swap(t.cid[at], t.cid[at + 1]);
    }
    // born after today (grown men, so that no child, mother or pupil list changes), and born
    // after the recorded day of death; the patient record says the same
    const auto future = choose(r, std::max(2, plant_ / 2), [this, &living](const Person& p) {
        const int age = completedYears(p.birth, o_.today);
        return living(p) && p.sex == '1' && !p.monk && age >= 20 && age < 60;
    });
    // Births move 1 to 300 days past o_.today, and the patient birthday follows, so both registers
    // agree.
    for (int i : future) {
        Person& p = persons_[size_t(i)];
        p.birth = o_.today.addDays(r.between(1, 300));
        patients_[size_t(p.patient)].birthday = p.birth;
    }
    // Only deaths whose patient, if any, has no planted after-death visit are eligible.
    const auto afterDeath = choose(r, std::max(2, plant_ / 2), [this](const Person& p) {
        return p.death == 'Y' && p.deathDate.isValid() && p.birth.isValid()
            && (p.patient < 0 || !patients_[size_t(p.patient)].afterDeathVisit.isValid());
    });
    for (int i : afterDeath) {
        Person& p = persons_[size_t(i)];
        // The new birth comes 1 to 60 days after the death date, capped at o_.today. The
        // person_death rows were already written by deaths(), with their death dates unchanged.
        p.birth = std::min(p.deathDate.addDays(r.between(1, 60)), o_.today);
        if (p.patient >= 0)
            patients_[size_t(p.patient)].birthday = p.birth;
    }
}

// Registers about 94% of persons as patients, copying identity, sex, birth, house number, village
// moo and registration type, and linking person and patient by index. Outsiders are mixed in; then
// some sexes are flipped and every hn is given.
void Generator::patients()
{
    Rng r = root_.fork(4);
    auto villageOf = [this](int id) -> const Village& {
        for (const Village& v : villages_)
            if (v.id == id)
                return v;
        return villages_.front();
    };
    for (int i = 0; i < int(persons_.size()); ++i) {
        Person& p = persons_[size_t(i)];
        if (!r.chance(0.94))
            continue;
        Patient t;
        t.cid = p.cid;
        t.pname = p.pname;
        t.fname = p.fname;
        t.lname = p.lname;
        t.sex = p.sex;
        t.birthday = p.birth;
        t.addrpart = houseNumbers_[size_t(p.house - 1)];
        t.moopart = villageOf(p.village).moo;
        // The registration type becomes a digit character: type 4 gives '4'.
        t.typeArea = char('0' + p.registType);
        t.death = p.death == 'Y' ? 'Y' : 'N';
        t.deathday = p.death == 'Y' ? p.deathDate : QDate();
        t.person = i;
        p.patient = int(patients_.size());
        patients_.push_back(t);
        // outsiders register between the residents, about one in eight patients
        if (r.chance(0.13))
            patients_.push_back(outsider(r));
    }
    // patients registered under the wrong sex
    std::vector<int> alive;
    for (int i = 0; i < int(patients_.size()); ++i)
        if (patients_[size_t(i)].death == 'N' && patients_[size_t(i)].person >= 0)
            alive.push_back(i);
    // Draws plant_ times among living patients tied to a person. Draws whose title contains "พระ"
    // are skipped, and a patient may be drawn again, so at most plant_ sexes end up flipped.
    for (int j = 0; j < plant_ && !alive.empty(); ++j) {
        Patient& t = patients_[size_t(alive[size_t(r.below(int(alive.size())))])];
        const std::string title = t.pname ? t.pname : "";
        if (title.find("พระ") != std::string::npos)
            continue;
        t.sex = t.sex == '1' ? '2' : '1';
    }
    // hn in registration order
    for (int i = 0; i < int(patients_.size()); ++i) {
        char buf[16];
        // hn is the 1-based position in patients_, in nine zero-padded digits: the first patient
        // gets "000000001". The copy added in deaths follows the same rule with size + 1.
        std::snprintf(buf, sizeof buf, "%09d", i + 1);
        patients_[size_t(i)].hn = buf;
    }
}

// A patient without a person: person is not set here, typeArea is always '4', and the number
// starts with 1 or 3 by birth year, as in population.
Patient Generator::outsider(Rng& r)
{
    Patient t;
    t.sex = r.chance(0.5) ? '1' : '2';
    const int age = drawAge(r);
    t.birthday = o_.today.addYears(-age).addDays(-r.below(365));
    t.cid = newCid(r, t.birthday.year() >= 1984 ? '1' : '3');
    t.fname = t.sex == '1' ? r.pick(maleNames) : r.pick(femaleNames);
    t.lname = r.pick(lastNames);
    t.pname = age < 15 ? (t.sex == '1' ? "ด.ช." : "ด.ญ.") : t.sex == '1' ? "นาย" : r.chance(0.3) ? "นางสาว" : "นาง";
    t.addrpart = std::to_string(1 + r.below(300));
    t.moopart = std::to_string(1 + r.below(15));
    t.typeArea = '4';
    return t;
}

// Gives up to plant_ dead patients a visit after their death, makes one duplicate registration,
// then writes person_death.
void Generator::deaths()
{
    Rng r = root_.fork(5);
    // patients with a day of death and visits after it, the latest in the current year
    std::vector<int> dead;
    for (int i = 0; i < int(patients_.size()); ++i)
        if (patients_[size_t(i)].death == 'Y')
            dead.push_back(i);
    // A patient drawn a second time keeps the visit it already has.
    const QDate jan1(Y_, 1, 1);
    for (int j = 0; j < plant_ && !dead.empty(); ++j) {
        const int i = dead[size_t(r.below(int(dead.size())))];
        Patient& t = patients_[size_t(i)];
        if (t.afterDeathVisit.isValid())
            continue;
        // The visit falls between the earlier of jan1 and o_.today, and o_.today; death comes 1 to
        // 200 days before it. If that day is not after the birthday, death becomes the day before
        // the visit. The person's deathDate follows, so person_death shows the same day.
        const QDate visit = dayBetween(r, std::min(jan1, o_.today), o_.today);
        QDate died = visit.addDays(-r.between(1, 200));
        if (t.birthday.isValid() && died <= t.birthday)
            died = visit.addDays(-1);
        t.deathday = died;
        t.afterDeathVisit = visit;
        if (t.person >= 0)
            persons_[size_t(t.person)].deathDate = died;
        afterDeath_.push_back(i);
    }
    // a second registration of one of them, under a new hn, where the later visit was keyed
    if (!afterDeath_.empty()) {
        // The first of afterDeath_ is registered again with no person and no death. The late visit
        // moves to the copy, whose hn is its position + 1 like every other, and afterDeath_ now
        // points at the copy.
        Patient& first = patients_[size_t(afterDeath_.front())];
        Patient copy = first;
        copy.person = -1;
        copy.death = 'N';
        copy.deathday = QDate();
        first.afterDeathVisit = QDate();
        char buf[16];
        std::snprintf(buf, sizeof buf, "%09d", int(patients_.size()) + 1);
        copy.hn = buf;
        afterDeath_.front() = int(patients_.size());
        patients_.push_back(copy);
    }

    // registers keep some deaths known only to the year or the month (1995-00-00, 1995-06-00);
    // born in an earlier year, so none of them is born after death either way
    Rng vague = Rng(o_.seed).fork(13);
    // The vague stream is separate, so these draws leave r untouched. Even positions keep only the
    // year and odd ones the year and month: a death on 1995-06-14 gives "1995-00-00" or
    // "1995-06-00". persons_ keeps the full deathDate.
    std::unordered_map<int, std::string> partial;
    const auto partialDeaths = choose(vague, std::max(2, plant_ / 2), [](const Person& p) {
        return p.death == 'Y' && p.deathDate.isValid() && p.birth.isValid() && p.birth.year() < p.deathDate.year();
    });
    for (size_t j = 0; j < partialDeaths.size(); ++j) {
        const QDate d = persons_[size_t(partialDeaths[j])].deathDate;
        partial[partialDeaths[j]] =
            (j % 2 == 0 ? d.toString(QStringLiteral("yyyy-00-00")) : d.toString(QStringLiteral("yyyy-MM-00")))
                .toStdString();
    }
    TableFile pd(folder_, QStringLiteral("person_death"));
    // One row for each person whose death is 'Y', with the full date unless partial holds text for
    // that person.
    for (int i = 0; i < int(persons_.size()); ++i) {
        const Person& p = persons_[size_t(i)];
        if (p.death != 'Y')
            continue;
        pd.n(p.id).f(r.pick(causesOfDeath));
        if (const auto known = partial.find(i); known != partial.end())
            pd.f(known->second);
        else
            pd.d(p.deathDate);
        pd.end();
    }
    // deaths recorded while the person still stands as a living resident
    const auto living = choose(r, plant_ + 1, [this](const Person& p) {
        return resident(p) && p.death == 'N' && p.birth.isValid() && !p.monk;
    });
    // Adds death rows for plant_ + 1 living residents who keep death 'N'. The first also gets a
    // second row 1 to 30 days earlier, the second (j == 1) a row with no date, and the last has
    // its flag set to 0. With only one found, the first is also the last.
    for (int j = 0; j < int(living.size()); ++j) {
        Person& p = persons_[size_t(living[size_t(j)])];
        const QDate when = dayBetween(r, o_.today.addYears(-3), o_.today.addDays(-1));
        const bool undated = j == 1;
        pd.n(p.id).f(r.pick(causesOfDeath)).d(undated ? QDate() : when).end();
        if (j == 0)
            pd.n(p.id).f(r.pick(causesOfDeath)).d(when.addDays(-r.between(1, 30))).end();
        // the last one has no death flag at all, which the register check passes over
        if (j == int(living.size()) - 1)
            p.death = 0;
    }
    done(QStringLiteral("person_death"), pd);
}

// Women 16 to 45, alive, not monks and with discharge 9 or 2, get person_anc rows; id counts up
// across every row.
void Generator::pregnancies()
{
    Rng r = root_.fork(6);
    TableFile anc(folder_, QStringLiteral("person_anc"));
    int id = 0;
    const double years = double(o_.today.toJulianDay() - QDate(2016, 1, 1).toJulianDay()) / 365.25;
    auto place = [&r]() {
        const int x = r.below(100);
        return x < 60 ? "10669" : x < 95 ? "10670" : "03754";
    };
    std::vector<int> mothers;
    for (int i = 0; i < int(persons_.size()); ++i) {
        const Person& p = persons_[size_t(i)];
        const int age = completedYears(p.birth, o_.today);
        if (p.sex != '2' || age < 16 || age > 45 || p.death == 'Y' || p.monk)
            continue;
        if (p.discharge != 9 && p.discharge != 2)
            continue;
        mothers.push_back(i);
        // Births per mother grow by 0.07 a year since 2016, with r.unit() added before truncation:
        // over 8.5 years, 0.595 becomes 0 or 1.
        const int n = int(years * 0.07 + r.unit());
        for (int k = 0; k < n; ++k) {
            const QDate labor = dayBetween(r, QDate(2016, 1, 1), o_.today.addDays(240));
            // Labor dates before the mother's 15th birthday are dropped, so n is only an upper
            // bound.
            if (labor < p.birth.addYears(15))
                continue;
            anc.n(++id).n(p.id);
            if (labor > o_.today) {   // still pregnant
                // Weeks counted back from the due date: due in 70 days gives 40 - 10 = 30, and due
                // in 240 days gives 40 - 34 = 6, which is also the floor.
                const int weeks = std::max(6, 40 - int((labor.toJulianDay() - o_.today.toJulianDay()) / 7));
                anc.null().n(1).n(weeks).null().f("N").end();
            } else if (r.chance(0.07)) {
                anc.d(labor).n(3).n(r.between(8, 20)).f("10669").f("Y").end();
            } else {
                anc.d(labor).n(2).n(r.between(37, 41)).f(place()).f("Y").end();
            }
        }
    }
    // delivered, but the status still says not delivered and the record is open
    for (int j = 0; j < plant_ + 1 && !mothers.empty(); ++j) {
        // Mothers are drawn with repetition; each row has a labor 10 to 300 days back, with status
        // 1 like an ongoing pregnancy.
        const Person& p = persons_[size_t(mothers[size_t(r.below(int(mothers.size())))])];
        const QDate labor = dayBetween(r, o_.today.addDays(-300), o_.today.addDays(-10));
        // the last one was closed after all: the check passes over it
        anc.n(++id).n(p.id).d(labor).n(1).n(r.between(38, 40)).f(place()).f(j == plant_ ? "Y" : "N").end();
    }
    done(QStringLiteral("person_anc"), anc);
}

// Children aged 3 to 14 at fyStart_, alive and with discharge 9 or 2, are listed about 92% of the
// time with grade age - 2, so a six-year-old gets 4.
void Generator::pupils()
{
    Rng r = root_.fork(7);
    TableFile vs(folder_, QStringLiteral("village_student"));
    int id = 0;
    int grade1Left = 0;
    for (Person& p : persons_) {
        const int age = completedYears(p.birth, fyStart_);
        if (age < 3 || age > 14 || p.death == 'Y' || (p.discharge != 9 && p.discharge != 2))
            continue;
        if (!r.chance(0.92))
            continue;
        const int grade = age - 2;
        const char* discharge = "N";
        // Among grade-4 pupils with discharge 9, the first plant_ / 2 hits get "Y", then exactly
        // one gets a null discharge, and every other pupil is marked pupil1. With plant_ 10 that
        // means five "Y" and one null.
        if (grade == 4 && p.discharge == 9) {
            // a few first graders moved to another school, one record was never closed or opened
            if (grade1Left < plant_ / 2 && r.chance(0.08)) {
                discharge = "Y";
                ++grade1Left;
            } else if (grade1Left == plant_ / 2 && r.chance(0.08)) {
                discharge = nullptr;
                ++grade1Left;
            } else {
                p.pupil1 = true;
            }
        }
        vs.n(++id).n(p.id).n(grade).f(discharge).end();
    }
    done(QStringLiteral("village_student"), vs);
}

void Generator::providers()
{
    Rng r = root_.fork(8);
    TableFile doc(folder_, QStringLiteral("doctor"));
    // 8 providers plus one per 2,000 persons: 3,000 persons give 9, and 60,000 give 38.
    const int count = 8 + o_.persons / 2000;
    static const int typeWeights[] = {10, 5, 30, 20, 15, 8, 5, 4, 3};
    for (int i = 0; i < count; ++i) {
        int type = 0;
        if (i == 0)
            type = 0;
        else if (i == 1)
            type = 1;
        else {
            int x = r.below(100);
            // The first two providers get types 0 and 1; the rest draw by weight, and the weights
            // add to 100. A draw of 47 passes type 0 (37 left), type 1 (32 left) and type 2 (2
            // left), and lands on type 3, written "04".
            while (x >= typeWeights[type])
                x -= typeWeights[type++];
        }
        const char sex = r.chance(type == 2 ? 0.15 : 0.45) ? '1' : '2';
        char code[8];
        std::snprintf(code, sizeof code, "%04d", i + 1);
        char typeCode[4];
        std::snprintf(typeCode, sizeof typeCode, "%02d", type + 1);
        // Days only run to 28, so every drawn month gives a valid date.
        const QDate birth(r.between(1962, 1998), r.between(1, 12), r.between(1, 28));
        const QDate start = dayBetween(r, birth.addYears(23), o_.today.addDays(-30));
        // active is "Y" for the first two, always "N" for the third, and "Y" 78% of the time from
        // the fourth on; chance is drawn only from the fourth.
        doc.f(code)
            .f(newCid(r, birth.year() >= 1984 ? '1' : '3'))
            .t(providerTitles[type][sex == '1' ? 0 : 1])
            .t(sex == '1' ? r.pick(maleNames) : r.pick(femaleNames))
            .t(r.pick(lastNames))
            .c(sex)
            .d(birth)
            .f(typeCode)
            .d(start)
            .f(i < 2 || (i > 2 && r.chance(0.78)) ? "Y" : "N")
            .end();
    }
    done(QStringLiteral("doctor"), doc);
}

// Writes person and patient from persons_ and patients_ as they stand, so every fault planted
// before it appears in the files. Fields go in columnsOf order.
void Generator::writePersons()
{
    // registers hold a few persons whose HN was left empty or blank instead of unset, and one
    // patient saved before its HN was given
    Rng r = Rng(o_.seed).fork(14);
    std::unordered_set<int> blankHn;
    // Three persons with no patient record get an HN of "" (odd index) or three spaces (even
    // index); other persons without a record get null.
    for (int i : choose(r, 3, [](const Person& p) { return p.patient < 0; }))
        blankHn.insert(i);
    TableFile f(folder_, QStringLiteral("person"));
    for (int i = 0; i < int(persons_.size()); ++i) {
        const Person& p = persons_[size_t(i)];
        f.n(p.id).n(p.house).n(p.village);
        if (p.patient >= 0)
            f.f(patients_[size_t(p.patient)].hn);
        else if (blankHn.count(i))
            f.f(i % 2 ? "" : "   ");
        else
            f.null();
        // nationality fills both the citizenship and nationality columns.
        f.f(p.cid)
            .t(p.pname)
            .t(p.fname)
            .t(p.lname)
            .c(p.sex)
            .d(p.birth)
            .c(p.marry)
            .c(p.education)
            .f(p.nationality)
            .f(p.nationality)
            .f(p.religion)
            .f(p.occupation)
            .c(p.hasRegist)
            .n(p.registType)
            .n(p.discharge);
        // A laborType of 0, left for ages outside 15 to 59, is written as null.
        if (p.laborType)
            f.n(p.laborType);
        else
            f.null();
        f.c(p.death).end();
    }
    done(QStringLiteral("person"), f);

    TableFile t(folder_, QStringLiteral("patient"));
    for (const Patient& x : patients_) {
        t.f(x.hn)
            .f(x.cid)
            .t(x.pname)
            .t(x.fname)
            .t(x.lname)
            .c(x.sex)
            .d(x.birthday)
            .f(x.addrpart)
            .f(x.moopart)
            .c(x.typeArea)
            .c(x.death)
            .d(x.deathday)
            .end();
    }
    // The stray patient has an empty hn and cid, death 'N' and no death day, and is not kept in
    // patients_. outsider still adds its drawn number to cids_.
    Patient stray = outsider(r);
    t.f(std::string())
        .f(std::string())
        .t(stray.pname)
        .t(stray.fname)
        .t(stray.lname)
        .c(stray.sex)
        .d(stray.birthday)
        .f(stray.addrpart)
        .f(stray.moopart)
        .c(stray.typeArea)
        .c('N')
        .null()
        .end();
    done(QStringLiteral("patient"), t);
}

// Gives -1 for a table that done never recorded.
qint64 Summary::rowsOf(const QString& table) const
{
    const qsizetype i = tables.indexOf(table);
    return i < 0 ? -1 : rows[i];
}

QStringList generatedTables()
{
    return {QStringLiteral("thaiaddress"),  QStringLiteral("village"),    QStringLiteral("house"),
            QStringLiteral("person_death"), QStringLiteral("person_anc"), QStringLiteral("village_student"),
            QStringLiteral("doctor"),       QStringLiteral("person"),     QStringLiteral("patient"),
            QStringLiteral("ovst"),         QStringLiteral("vn_stat"),    QStringLiteral("ovstdiag"),
            QStringLiteral("dtmain")};
}

// Each column list follows the order its writer emits fields: doctor's ten columns match
// providers' chain. An unknown table gives an empty list.
QStringList columnsOf(const QString& table)
{
    static const std::unordered_map<std::string, const char*> cols = {
        {"thaiaddress", "addressid,full_name"},
        {"village", "village_id,village_moo,address_id"},
        {"house", "house_id,address"},
        {"person_death", "person_id,death_diag_1,death_date"},
        {"person_anc", "person_anc_id,person_id,labor_date,labor_status_id,current_preg_age,labour_hospcode,discharge"},
        {"village_student", "village_student_id,person_id,village_school_class_id,discharge"},
        {"doctor", "code,cid,pname,fname,lname,sex,birth_date,provider_type_code,start_date,active"},
        {"person",
         "person_id,house_id,village_id,patient_hn,cid,pname,fname,lname,sex,birthdate,marrystatus,"
         "education,citizenship,nationality,religion,occupation,has_house_regist,house_regist_type_id,"
         "person_discharge_id,person_labor_type_id,death"},
        {"patient", "hn,cid,pname,fname,lname,sex,birthday,addrpart,moopart,type_area,death,deathday"},
        {"ovst", "vn,hn,vstdate,vsttime"},
        {"vn_stat", "vn,hn,cid,vstdate"},
        {"ovstdiag", "ovst_diag_id,vn,hn,vstdate,vsttime,icd10,diagtype"},
        {"dtmain", "dtmain_id,vn,hn,icd9,vstdate"},
    };
    const auto it = cols.find(table.toStdString());
    return it == cols.end() ? QStringList() : QString::fromLatin1(it->second).split(QLatin1Char(','));
}

// Rejects persons below 1, and a today that is invalid or before 2018-01-01, with
// std::runtime_error before any Generator is built.
Summary generate(const Options& options, const QString& folder)
{
    if (options.persons < 1)
        throw std::runtime_error("the number of persons must be at least 1");
    if (!options.today.isValid() || options.today < QDate(2018, 1, 1))
        throw std::runtime_error("the clinic's today must be a valid date from 2018 on");
    return Generator(options, folder).run();
}

// "small" gives 3,000 and "large" 60,000; otherwise an integer from 100 to 1,000,000 is taken as
// is. Anything else, such as "50" or "medium", gives 0.
int personsForScale(const QString& scale)
{
    if (scale == QLatin1String("small"))
        return 3000;
    if (scale == QLatin1String("large"))
        return 60000;
    bool ok = false;
    const int n = scale.toInt(&ok);
    return ok && n >= 100 && n <= 1000000 ? n : 0;
}

}   // namespace demo
