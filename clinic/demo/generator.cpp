#include "generator.h"
#include "platform/db/tis620.h"
#include "rng.h"
#include "thai_data.h"
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace demo {
namespace {

using namespace lists;

// Visits start two fiscal years before the fixed audit year (1 Oct 2016 - 30 Sep 2017).
const QDate kFirstVisitDay(2015, 10, 1);

// ---- text output --------------------------------------------------------------------------

// TIS-620 bytes of a UTF-8 literal from the lists, encoded once.
const std::string& thai(const char* utf8)
{
    static std::unordered_map<const char*, std::string> cache;
    auto it = cache.find(utf8);
    if (it == cache.end())
        it = cache.emplace(utf8, db::tis620::encode(QString::fromUtf8(utf8)).toStdString()).first;
    return it->second;
}

std::string dateText(const QDate& d)
{
    if (!d.isValid())
        return "\\N";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return buf;
}

// One tab-separated file; rows are built field by field.
class TableFile {
public:
    TableFile(const QString& folder, const QString& table)
        : path_(QDir(folder).filePath(table + QStringLiteral(".tsv")))
    {
        file_ = std::fopen(QFile::encodeName(path_).constData(), "wb");
        if (!file_)
            throw std::runtime_error("cannot write " + path_.toStdString());
        buf_.reserve(1 << 20);
    }
    ~TableFile()
    {
        if (file_)
            std::fclose(file_);
    }
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    TableFile& f(const std::string& v)
    {
        sep();
        buf_ += v;
        return *this;
    }
    TableFile& f(const char* ascii)
    {
        sep();
        buf_ += ascii ? ascii : "\\N";
        return *this;
    }
    TableFile& t(const char* utf8)
    {
        sep();
        buf_ += utf8 ? thai(utf8) : std::string("\\N");
        return *this;
    }
    TableFile& n(long long v)
    {
        sep();
        buf_ += std::to_string(v);
        return *this;
    }
    TableFile& c(char v)
    {
        sep();
        if (v)
            buf_ += v;
        else
            buf_ += "\\N";
        return *this;
    }
    TableFile& d(const QDate& v)
    {
        sep();
        buf_ += dateText(v);
        return *this;
    }
    TableFile& null()
    {
        sep();
        buf_ += "\\N";
        return *this;
    }
    void end()
    {
        buf_ += '\n';
        first_ = true;
        ++rows_;
        if (buf_.size() > (1u << 20))
            flush();
    }
    qint64 finish()
    {
        flush();
        if (std::fclose(file_) != 0) {
            file_ = nullptr;
            throw std::runtime_error("cannot write " + path_.toStdString());
        }
        file_ = nullptr;
        return rows_;
    }

private:
    void sep()
    {
        if (!first_)
            buf_ += '\t';
        first_ = false;
    }
    void flush()
    {
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size())
            throw std::runtime_error("cannot write " + path_.toStdString() + " (disk full?)");
        buf_.clear();
    }

    QString path_;
    std::FILE* file_ = nullptr;
    std::string buf_;
    bool first_ = true;
    qint64 rows_ = 0;
};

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

int completedYears(const QDate& birth, const QDate& at)
{
    if (!birth.isValid())
        return -1;
    int years = at.year() - birth.year();
    if (at.month() < birth.month() || (at.month() == birth.month() && at.day() < birth.day()))
        --years;
    return years;
}

QDate dayBetween(Rng& r, const QDate& from, const QDate& to)
{
    const qint64 a = from.toJulianDay(), b = to.toJulianDay();
    if (b <= a)
        return from;
    return QDate::fromJulianDay(a + qint64(r.next() % std::uint64_t(b - a + 1)));
}

std::string digits(Rng& r, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += char('0' + r.below(10));
    return s;
}

// 13 digits with the check digit of Thai identity numbers.
std::string withCheckDigit(std::string twelve)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve[size_t(i)] - '0') * (13 - i);
    twelve += char('0' + (11 - sum % 11) % 10);
    return twelve;
}

class Generator {
public:
    Generator(const Options& o, const QString& folder) : o_(o), folder_(folder), root_(o.seed)
    {
        Y_ = o.today.year();
        fyStart_ = QDate(Y_ - 1, 10, 1);
        schoolEnd_ = QDate(Y_, 3, 31);
        plant_ = 4 + o.persons / 1500;
    }

    Summary run()
    {
        places();
        population();
        plantPersonErrors();
        patients();
        deaths();
        pregnancies();
        pupils();
        providers();
        visits();
        return summary_;
    }

private:
    void done(const QString& table, TableFile& f)
    {
        summary_.tables << table;
        summary_.rows << f.finish();
    }

    std::string newCid(Rng& r, char first)
    {
        for (;;) {
            std::string c = withCheckDigit(std::string(1, first) + digits(r, 11));
            if (cids_.insert(c).second)
                return c;
        }
    }

    // thaiaddress, village, house
    void places()
    {
        TableFile ta(folder_, QStringLiteral("thaiaddress"));
        for (const Place& p : lists::places)
            ta.f(p.id).t(p.name).end();
        done(QStringLiteral("thaiaddress"), ta);

        const int inArea = std::clamp(6 + o_.persons / 4000, 6, 40);
        for (int i = 1; i <= inArea; ++i)
            villages_.push_back(
                {i, std::to_string(i), i <= (inArea + 1) / 2 ? lists::places[0].id : lists::places[1].id});
        // the villages outside the area, where non-residents who come for care live
        villages_.push_back({98, "0", lists::places[2].id});
        villages_.push_back({99, "0", lists::places[3].id});
        TableFile v(folder_, QStringLiteral("village"));
        for (const Village& x : villages_)
            v.n(x.id).f(x.moo).f(x.address).end();
        done(QStringLiteral("village"), v);
    }

    int drawAge(Rng& r)
    {
        static const int bounds[][3] = {{0, 4, 6},    {5, 14, 13},  {15, 29, 20}, {30, 44, 21},
                                        {45, 59, 22}, {60, 74, 13}, {75, 95, 5}};
        int x = r.below(100);
        for (const auto& b : bounds) {
            if (x < b[2])
                return r.between(b[0], b[1]);
            x -= b[2];
        }
        return 40;
    }

    void population()
    {
        Rng r = root_.fork(2);
        TableFile houses(folder_, QStringLiteral("house"));
        int houseId = 0;
        const int areaVillages = int(villages_.size()) - 2;
        while (int(persons_.size()) < o_.persons) {
            ++houseId;
            int regist;
            const int x = r.below(100);
            regist = x < 72 ? 1 : x < 80 ? 2 : x < 91 ? 3 : x < 96 ? 4 : 5;
            const Village& v =
                regist == 4 ? villages_[size_t(areaVillages + r.below(2))] : villages_[size_t(r.below(areaVillages))];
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
                p.pname = titleFor(p, age, r);
                // discharge: mostly still registered; deaths lean to the old
                const int d = r.below(1000);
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

    const char* titleFor(const Person& p, int age, Rng& r)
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

    bool resident(const Person& p) const { return p.discharge == 9 && (p.registType == 1 || p.registType == 3); }

    // indices of `count` distinct persons passing `ok`, drawn at random
    template <typename Pred> std::vector<int> choose(Rng& r, int count, Pred ok)
    {
        std::vector<int> out;
        std::unordered_set<int> taken;
        const int n = int(persons_.size());
        for (int tries = 0; int(out.size()) < count && tries < n * 20; ++tries) {
            const int i = r.below(n);
            if (ok(persons_[size_t(i)]) && !taken.count(i) && !used_.count(i)) {
                out.push_back(i);
                taken.insert(i);
            }
        }
        for (int i : out)
            used_.insert(i);
        return out;
    }

    void plantPersonErrors()
    {
        Rng r = root_.fork(3);
        const int adultYear = o_.today.year() - 20;
        // Thai persons whose identity number begins with 0
        for (int i : choose(r, plant_, [](const Person& p) { return std::string(p.nationality) == "99"; })) {
            Person& p = persons_[size_t(i)];
            cids_.erase(p.cid);
            p.cid = newCid(r, '0');
        }
        // title contradicting the sex, among living residents
        int k = 0;
        for (int i :
             choose(r, plant_, [this](const Person& p) { return resident(p) && !p.monk && p.birth.isValid(); })) {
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
        const int spoil = std::max(3, plant_ / 2);
        for (int j = 0; j < spoil && j < int(monkIdx.size()); ++j) {
            static const char lay[] = {'1', '2', '1', '4'};
            persons_[size_t(monkIdx[size_t(j * int(monkIdx.size()) / spoil)])].marry = lay[j % 4];
        }
        // a couple of records without a birth date
        for (int i : choose(r, 2, [this](const Person& p) { return resident(p) && !p.monk; }))
            persons_[size_t(i)].birth = QDate();
    }

    void patients()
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
            std::snprintf(buf, sizeof buf, "%09d", i + 1);
            patients_[size_t(i)].hn = buf;
        }
    }

    Patient outsider(Rng& r)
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

    void deaths()
    {
        Rng r = root_.fork(5);
        // patients with a day of death and visits after it, the latest in the current year
        std::vector<int> dead;
        for (int i = 0; i < int(patients_.size()); ++i)
            if (patients_[size_t(i)].death == 'Y')
                dead.push_back(i);
        const QDate jan1(Y_, 1, 1);
        for (int j = 0; j < plant_ && !dead.empty(); ++j) {
            const int i = dead[size_t(r.below(int(dead.size())))];
            Patient& t = patients_[size_t(i)];
            if (t.afterDeathVisit.isValid())
                continue;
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

        TableFile pd(folder_, QStringLiteral("person_death"));
        for (const Person& p : persons_)
            if (p.death == 'Y')
                pd.n(p.id).f(r.pick(causesOfDeath)).d(p.deathDate).end();
        // deaths recorded while the person still stands as a living resident
        const auto living = choose(r, plant_ + 1, [this](const Person& p) {
            return resident(p) && p.death == 'N' && p.birth.isValid() && !p.monk;
        });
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

    void pregnancies()
    {
        Rng r = root_.fork(6);
        TableFile anc(folder_, QStringLiteral("person_anc"));
        int id = 0;
        const double years = (o_.today.toJulianDay() - QDate(2016, 1, 1).toJulianDay()) / 365.25;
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
            const int n = int(years * 0.07 + r.unit());
            for (int k = 0; k < n; ++k) {
                const QDate labor = dayBetween(r, QDate(2016, 1, 1), o_.today.addDays(240));
                if (labor < p.birth.addYears(15))
                    continue;
                anc.n(++id).n(p.id);
                if (labor > o_.today) {   // still pregnant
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
            const Person& p = persons_[size_t(mothers[size_t(r.below(int(mothers.size())))])];
            const QDate labor = dayBetween(r, o_.today.addDays(-300), o_.today.addDays(-10));
            // the last one was closed after all: the check passes over it
            anc.n(++id).n(p.id).d(labor).n(1).n(r.between(38, 40)).f(place()).f(j == plant_ ? "Y" : "N").end();
        }
        done(QStringLiteral("person_anc"), anc);
    }

    void pupils()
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

    void providers()
    {
        Rng r = root_.fork(8);
        TableFile doc(folder_, QStringLiteral("doctor"));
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
                while (x >= typeWeights[type])
                    x -= typeWeights[type++];
            }
            const char sex = r.chance(type == 2 ? 0.15 : 0.45) ? '1' : '2';
            char code[8];
            std::snprintf(code, sizeof code, "%04d", i + 1);
            char typeCode[4];
            std::snprintf(typeCode, sizeof typeCode, "%02d", type + 1);
            const QDate birth(r.between(1962, 1998), r.between(1, 12), r.between(1, 28));
            const QDate start = dayBetween(r, birth.addYears(23), o_.today.addDays(-30));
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

    void writePersons()
    {
        TableFile f(folder_, QStringLiteral("person"));
        for (const Person& p : persons_) {
            f.n(p.id).n(p.house).n(p.village);
            if (p.patient >= 0)
                f.f(patients_[size_t(p.patient)].hn);
            else
                f.null();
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
        done(QStringLiteral("patient"), t);
    }

    // ---- visits, diagnoses and dental records ----------------------------------------------

    void visits()
    {
        writePersons();
        Rng r = root_.fork(9);
        const QDate childFrom = fyStart_;
        const QDate childTo = std::min(schoolEnd_, o_.today);
        const qint64 period = o_.today.toJulianDay() - kFirstVisitDay.toJulianDay() + 1;

        // the children the dental windows list: residents aged 0-12 at the fiscal year's start,
        // and first-grade pupils
        for (Patient& t : patients_) {
            if (t.person < 0)
                continue;
            const Person& p = persons_[size_t(t.person)];
            const int age = completedYears(p.birth, fyStart_);
            if (!((resident(p) && age >= 0 && age <= 12) || p.pupil1))
                continue;
            const int x = r.below(100);
            t.dental = x < 45 ? Patient::Covered : x < 70 ? Patient::Mixed : Patient::NoDental;
        }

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
        const double base = total > 0 ? 10.0 * o_.persons / total : 0;

        std::vector<Visit> all;
        all.reserve(size_t(o_.persons) * 11);
        auto add = [&](const QDate& d, int patient, VisitKind kind) {
            all.push_back({int(d.toJulianDay()), patient, std::uint32_t(r.next()), kind});
        };
        auto childWindow = [&](const Patient& t, QDate& from, QDate& to) {
            from = childFrom;
            if (t.birthday.isValid() && t.birthday.addDays(180) > from)
                from = t.birthday.addDays(180);
            to = childTo;
            return from <= to;
        };
        for (int i = 0; i < int(patients_.size()); ++i) {
            const Patient& t = patients_[size_t(i)];
            QDate cf, ct;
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
            if (t.afterDeathVisit.isValid()) {
                add(t.afterDeathVisit, i, General);
                if (t.deathday.isValid() && r.chance(0.5))
                    add(dayBetween(r, t.deathday.addDays(1), t.afterDeathVisit), i, General);
            }
        }
        std::sort(all.begin(), all.end(), [](const Visit& a, const Visit& b) {
            if (a.day != b.day)
                return a.day < b.day;
            if (a.key != b.key)
                return a.key < b.key;
            return a.patient < b.patient;
        });
        writeVisits(all, r);
    }

    void writeVisits(const std::vector<Visit>& all, Rng& r)
    {
        TableFile ovst(folder_, QStringLiteral("ovst"));
        TableFile stat(folder_, QStringLiteral("vn_stat"));
        TableFile diag(folder_, QStringLiteral("ovstdiag"));
        TableFile dt(folder_, QStringLiteral("dtmain"));
        qint64 diagId = 0, dtId = 0;
        std::vector<const char*> codes;
        size_t i = 0;
        while (i < all.size()) {
            size_t j = i;
            while (j < all.size() && all[j].day == all[i].day)
                ++j;
            const QDate day = QDate::fromJulianDay(all[i].day);
            const std::string date = dateText(day);
            char be[24];
            std::snprintf(be, sizeof be, "%02d%02d%02d", (day.year() + 543) % 100, day.month(), day.day());
            // opening hours 07:30 onwards; one second apart at the least, so vn stays unique
            const int count = int(j - i);
            const int step = std::max(1, std::min(240, 34200 / std::max(1, count)));
            for (size_t k = i; k < j; ++k) {
                const Visit& v = all[k];
                const Patient& t = patients_[size_t(v.patient)];
                const int secs = std::min(86399, 27000 + int(k - i) * step + (step > 1 ? r.below(step) : 0));
                char tm[40], vn[48];
                std::snprintf(tm, sizeof tm, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
                std::snprintf(vn, sizeof vn, "%s%02d%02d%02d", be, secs / 3600, secs / 60 % 60, secs % 60);
                ovst.f(vn).f(t.hn).f(date).f(tm).end();
                stat.f(vn).f(t.hn).f(t.cid).f(date).end();

                diagnoses(v, t, day, r, codes);
                for (size_t c = 0; c < codes.size(); ++c) {
                    const char type = c == 0 ? '1' : typeOf(codes[c], r);
                    diag.n(++diagId).f(vn).f(t.hn).f(date).f(tm).f(codes[c]).c(type).end();
                }
                if (v.kind != General) {
                    std::vector<const char*> procs;
                    auto addProc = [&procs](const char* c) {
                        if (std::find(procs.begin(), procs.end(), c) == procs.end())
                            procs.push_back(c);
                    };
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

    static bool isExternalCause(const char* c) { return c[0] >= 'V' && c[0] <= 'Y'; }

    char typeOf(const char* code, Rng& r)
    {
        if (isExternalCause(code))
            return '5';
        for (const char* c : chronic)
            if (c == code)
                return '2';
        return r.chance(0.04) ? '3' : '4';
    }

    void diagnoses(const Visit& v, const Patient& t, const QDate& day, Rng& r, std::vector<const char*>& codes)
    {
        codes.clear();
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
        const int age = completedYears(t.birthday, day);
        int x = r.below(1000);
        // principal diagnosis by group, per mille
        static const int groups[] = {260, 180, 90, 80, 70, 140, 80, 40, 30, 15, 15};
        int g = 0;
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
        extra = extra < 12 ? 0 : extra < 42 ? 1 : extra < 72 ? 2 : 3;
        for (int e = 0; e < extra; ++e) {
            if (age >= 35 && r.chance(0.5))
                add(r.pick(chronic));
            else
                add(r.chance(0.5) ? r.pick(others) : r.pick(respiratory));
        }
    }

    Options o_;
    QString folder_;
    Rng root_;
    int Y_ = 0;
    QDate fyStart_, schoolEnd_;
    int plant_ = 4;
    Summary summary_;
    std::vector<Village> villages_;
    std::vector<Person> persons_;
    std::vector<std::string> houseNumbers_;   // by house_id - 1
    std::vector<Patient> patients_;
    std::unordered_set<std::string> cids_;
    std::unordered_set<int> used_;
    std::vector<int> afterDeath_;
};

}   // namespace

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

Summary generate(const Options& options, const QString& folder)
{
    if (options.persons < 1)
        throw std::runtime_error("the number of persons must be at least 1");
    if (!options.today.isValid() || options.today < QDate(2018, 1, 1))
        throw std::runtime_error("the clinic's today must be a valid date from 2018 on");
    return Generator(options, folder).run();
}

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
