#pragma once
#include "generator.h"
#include "records.h"
#include "table_file.h"
#include <QString>
#include <string>
#include <unordered_set>
#include <vector>

namespace demo {

// Visits start two fiscal years before the fixed audit year (1 Oct 2016 - 30 Sep 2017).
inline const QDate kFirstVisitDay(2015, 10, 1);

class Generator {
public:
    Generator(const Options& o, const QString& folder) : o_(o), folder_(folder), root_(o.seed)
    {
        Y_ = o.today.year();
        fyStart_ = QDate(Y_ - 1, 10, 1);
        schoolEnd_ = QDate(Y_, 3, 31);
        plant_ = 4 + o.persons / 1500;
        // the fiscal year that holds today, as the date-ranged checks read it by default
        fySoFar_ = QDate(o.today.month() >= 10 ? Y_ : Y_ - 1, 10, 1);
    }

    Summary run();

private:
    void done(const QString& table, TableFile& f);

    std::string newCid(Rng& r, char first);

    // thaiaddress, village, house
    void places();

    int drawAge(Rng& r);

    void population();

    const char* titleFor(const Person& p, int age, Rng& r);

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

    void plantPersonErrors();

    // identity numbers, shared numbers, person and patient that disagree, impossible birth
    // dates; drawn from a stream of their own after every other person has been chosen
    void plantRecordErrors();

    void patients();

    Patient outsider(Rng& r);

    void deaths();

    void pregnancies();

    void pupils();

    void providers();

    void writePersons();

    // ---- visits, diagnoses and dental records ----------------------------------------------

    void visits();

    void writeVisits(const std::vector<Visit>& all, Rng& r);

    static bool isExternalCause(const char* c) { return c[0] >= 'V' && c[0] <= 'Y'; }

    // visits of the fiscal year so far keyed without a principal diagnosis, or with their
    // principal code out of shape: a mark per visit of `all`, 0 for most
    static constexpr char kNoDiagnosis = 'n', kPrincipalAsOther = 't', kDot = 'd', kLowerCase = 'l', kLetterO = 'o';
    std::vector<char> spoiledVisits(const std::vector<Visit>& all) const;
    // the code as keyed under `spoil`: J06.9, j069, JO69 (the letter for the digit)
    static std::string misshapen(const char* code, char spoil);

    char typeOf(const char* code, Rng& r);

    void diagnoses(const Visit& v, const Patient& t, const QDate& day, Rng& r, std::vector<const char*>& codes);

    Options o_;
    QString folder_;
    Rng root_;
    int Y_ = 0;
    QDate fyStart_, schoolEnd_, fySoFar_;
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

}   // namespace demo
