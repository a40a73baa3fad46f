#include "history/history.h"
#include "history_stores.h"
#include "support/child_process.h"
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

// The records a fault check lists, followed from run to run in either store: what is new, what
// is still waiting, what went, and what a reviewer set aside.
using namespace historytest;

namespace {

const QString Site = QStringLiteral("127.0.0.1/clinic_a");
const QString Check = QStringLiteral("invalid-cid");

QDateTime day(int d)
{
    return QDateTime(QDate(2026, 11, d), QTime(8, 0, 0, 125));
}

// A run of the check at Site that lists `keys` (their rows "row of KEY", unless `counted`).
history::Run listing(const QDateTime& at, const QStringList& keys, bool counted = false)
{
    history::Run r = run(Site, at, Check, int(keys.size()));
    r.follows = true;
    for (const QString& k : keys) {
        history::Listed l{k, {}};
        if (!counted)
            l.row = {{QStringLiteral("เลขบัตร"), k}, {QStringLiteral("ชื่อ"), QStringLiteral("row of %1").arg(k)}};
        r.listed << l;
    }
    return r;
}

struct Counts {
    int open, fresh, resolved, accepted;
    QDateTime oldest;
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* os)
{
    *os << "open " << c.open << " new " << c.fresh << " resolved " << c.resolved << " accepted " << c.accepted
        << " oldest " << c.oldest.toString(Qt::ISODateWithMs).toStdString();
}

Counts counts(const history::Run& r)
{
    return {r.open, r.fresh, r.resolved, r.accepted, r.oldestOpen};
}

// Each record as "key first-seen-day [resolved-day]".
QStringList keys(const QList<history::Record>& records)
{
    QStringList out;
    for (const history::Record& r : records)
        out << QStringLiteral("%1 %2%3")
                   .arg(r.key)
                   .arg(r.firstSeen.date().day())
                   .arg(r.resolvedAt.isValid() ? QStringLiteral(" %1").arg(r.resolvedAt.date().day()) : QString());
    return out;
}

history::Run recordOne(history::Store& store, const history::Run& r)
{
    const QList<history::Run> kept = store.recordRuns({r});
    EXPECT_EQ(kept.size(), 1);
    return kept.value(0);
}

}   // namespace

class HistoryRecords : public ::testing::TestWithParam<StoreKind> { };

// Run; fix two and break one; run: one new, two resolved, and the records say when each was
// first listed and when the two went. A record fixed and broken again is new again.
TEST_P(HistoryRecords, FollowsWhatIsNewWaitingAndResolved)
{
    ASSERT_TRUE(testdb::serverAvailable());
    TestStore where(GetParam());
    auto store = where.open();
    EXPECT_TRUE(store->openRecords(Site, Check).isEmpty());

    EXPECT_EQ(counts(recordOne(*store, listing(day(1), {"A", "B", "C"}))), (Counts{3, 3, 0, 0, day(1)}));
    history::Run second = listing(day(2), {"C", "D"});
    second.blankKeys = 2;   // open work that cannot be followed
    EXPECT_EQ(counts(recordOne(*store, second)), (Counts{4, 1, 2, 0, day(1)}));
    EXPECT_EQ(keys(store->openRecords(Site, Check)), (QStringList{"C 1", "D 2"}));
    EXPECT_EQ(keys(store->resolvedByLastRun(Site, Check)), (QStringList{"A 1 2", "B 1 2"}));
    const QList<history::Record> gone = store->resolvedByLastRun(Site, Check);
    EXPECT_EQ(gone[0].row.value(1).second, QStringLiteral("row of A"));   // the columns last seen
    EXPECT_EQ(gone[0].lastSeen, day(1));

    // A comes back: a new stretch; nothing went this time
    EXPECT_EQ(counts(recordOne(*store, listing(day(3), {"A", "C", "D"}))), (Counts{3, 1, 0, 0, day(1)}));
    EXPECT_EQ(keys(store->openRecords(Site, Check)), (QStringList{"C 1", "D 2", "A 3"}));
    EXPECT_TRUE(store->resolvedByLastRun(Site, Check).isEmpty());

    // the runs read back with their open work, from a store opened anew
    const QList<history::Run> runs = where.open()->read();
    ASSERT_EQ(runs.size(), 3);
    EXPECT_TRUE(runs[1].follows);
    EXPECT_EQ(runs[1].site, Site);
    EXPECT_EQ(counts(runs[1]), (Counts{4, 1, 2, 0, day(1)}));
    EXPECT_EQ(runs[1].openCount(), 4);
}

// Runs that do not move the worklist leave it as it was: a failed run, a run that does not
// follow (a search over other dates, a list), an empty batch. Their counts stay unknown.
TEST_P(HistoryRecords, RunsThatDoNotFollowChangeNothing)
{
    ASSERT_TRUE(testdb::serverAvailable());
    TestStore where(GetParam());
    auto store = where.open();
    recordOne(*store, listing(day(1), {"A", "B"}));

    history::Run failed = listing(day(2), {});
    failed.rows = -1;
    failed.error = QStringLiteral("Lost connection to server during query");
    history::Run search = listing(day(3), {"C"});
    search.follows = false;
    const QList<history::Run> kept = store->recordRuns({failed, search});
    for (const history::Run& r : kept) {
        EXPECT_EQ(counts(r), (Counts{-1, -1, -1, -1, {}}));
        EXPECT_FALSE(r.follows);
        EXPECT_EQ(r.openCount(), r.rows);
    }
    EXPECT_NO_THROW(store->recordRuns({}));
    EXPECT_EQ(keys(store->openRecords(Site, Check)), (QStringList{"A 1", "B 1"}));
    // the last run that followed is still the first: it resolved nothing
    EXPECT_TRUE(store->resolvedByLastRun(Site, Check).isEmpty());
    const QList<history::Run> runs = store->read();
    ASSERT_EQ(runs.size(), 3);
    EXPECT_FALSE(runs[1].follows);
    EXPECT_EQ(runs[1].open, -1);
}

// A record set aside stays out of the open work whenever a later run lists it, in a store
// opened anew, until the mark is taken back. A key set aside before it is listed is never new.
TEST_P(HistoryRecords, MarksKeepAcrossRunsAndReopeningUntilTakenBack)
{
    ASSERT_TRUE(testdb::serverAvailable());
    TestStore where(GetParam());
    const QDateTime at(QDate(2026, 11, 1), QTime(9, 30, 0, 500));
    where.open()->recordRuns({listing(day(1), {"A", "B", "C"})});
    where.open()->accept(Site, Check, {"B", "", "Z"}, QStringLiteral("ย้ายออกแล้ว จริง"), QStringLiteral("somsri"), at);
    // a second mark of the same key keeps the first
    where.open()->accept(Site, Check, {"B"}, QStringLiteral("อื่น"), QStringLiteral("other"), at.addDays(1));

    auto store = where.open();
    const QList<history::Mark> marks = store->marks(Site, Check);
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].key, QStringLiteral("B"));
    EXPECT_EQ(marks[0].reason, QStringLiteral("ย้ายออกแล้ว จริง"));
    EXPECT_EQ(marks[0].user, QStringLiteral("somsri"));
    EXPECT_EQ(marks[0].at, at);
    EXPECT_EQ(marks[0].site, Site);
    EXPECT_EQ(marks[1].key, QStringLiteral("Z"));
    EXPECT_TRUE(store->marks(Site, QStringLiteral("audit-a1")).isEmpty());
    EXPECT_TRUE(store->marks(QStringLiteral("other/site")).isEmpty());

    // Z first listed now, set aside already: not new; B's first listing is the oldest but set aside
    EXPECT_EQ(counts(recordOne(*store, listing(day(2), {"A", "B", "C", "Z"}))), (Counts{2, 0, 0, 2, day(1)}));
    EXPECT_EQ(counts(recordOne(*store, listing(day(3), {"B", "C", "Z"}))), (Counts{1, 0, 1, 2, day(1)}));
    // a set-aside record that goes is no open work resolved
    EXPECT_EQ(counts(recordOne(*store, listing(day(4), {"C", "Z"}))), (Counts{1, 0, 0, 1, day(1)}));

    EXPECT_EQ(where.open()->unaccept(Site, Check, {"Z", "nothing"}), 1);
    EXPECT_EQ(counts(recordOne(*where.open(), listing(day(5), {"C", "Z"}))), (Counts{2, 0, 0, 0, day(1)}));
    EXPECT_EQ(store->marks(Site, Check).size(), 1);

    EXPECT_THROW(store->accept(Site, Check, {"C"}, QStringLiteral("  "), QStringLiteral("u"), at), history::StoreError);
    EXPECT_EQ(store->marks(Site, Check).size(), 1);
}

// Records are kept per site and check: the same key of another check or at another site is
// another record, and a --servers section of another name follows its clinic's site.
TEST_P(HistoryRecords, SitesAndChecksAreFollowedApart)
{
    ASSERT_TRUE(testdb::serverAvailable());
    TestStore where(GetParam());
    auto store = where.open();
    history::Run section = listing(day(1), {"A"});
    section.clinic = QStringLiteral("รพ.สต.บ้านหนึ่ง");   // the section's name
    section.site = Site;
    history::Run elsewhere = listing(day(1), {"A", "B"});
    elsewhere.clinic = QStringLiteral("10.0.0.2/clinic_b");
    history::Run otherCheck = listing(day(1), {"A"});
    otherCheck.check = QStringLiteral("title-sex");
    const QList<history::Run> kept = store->recordRuns({section, elsewhere, otherCheck});
    EXPECT_EQ(kept[0].clinic, section.clinic);
    EXPECT_EQ(kept[0].site, Site);

    EXPECT_EQ(counts(recordOne(*store, listing(day(2), {}))), (Counts{0, 0, 1, 0, {}}));
    EXPECT_EQ(keys(store->openRecords(Site)), (QStringList{"A 1"}));
    EXPECT_EQ(store->openRecords(Site).value(0).check, QStringLiteral("title-sex"));
    EXPECT_EQ(keys(store->openRecords(QStringLiteral("10.0.0.2/clinic_b"), Check)), (QStringList{"A 1", "B 1"}));
    EXPECT_EQ(store->read({QString(), QStringLiteral("รพ.สต.บ้านหนึ่ง")}).value(0).site, Site);
}

// The columns kept with a record are the last a run read: a run that only counted keeps them,
// a run that read the row anew replaces them.
TEST_P(HistoryRecords, KeepsTheRowLastSeen)
{
    ASSERT_TRUE(testdb::serverAvailable());
    TestStore where(GetParam());
    auto store = where.open();
    history::Run first = listing(day(1), {"A", "B"});
    first.listed[0].row = {{QStringLiteral("ชื่อ"), QStringLiteral("สมชาย \"ใจดี\"\n")}, {QStringLiteral("hn"), {}}};
    first.listed[1].row = {{QStringLiteral("ชื่อ"), QStringLiteral("old B")}};
    store->recordRuns({first});
    // a count reads keys only: the rows stay as the window last read them
    store->recordRuns({listing(day(2), {"A", "B"}, true)});
    // the open records are read for their statuses, without their rows
    EXPECT_TRUE(store->openRecords(Site, Check).value(0).row.isEmpty());
    // A goes; B's row is read anew
    store->recordRuns({listing(day(3), {"B"})});
    const QList<history::Record> a = store->resolvedByLastRun(Site, Check);
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].row, first.listed[0].row);
    EXPECT_EQ(a[0].lastSeen, day(2));
    store->recordRuns({listing(day(4), {})});
    const QList<history::Record> b = store->resolvedByLastRun(Site, Check);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].row.value(1).second, QStringLiteral("row of B"));
    EXPECT_EQ(b[0].lastSeen, day(3));
}

// The last runs of each clinic and check, in the order read() gives, whatever the order kept.
TEST_P(HistoryRecords, LatestReadsTheLastRunsOfEachClinicAndCheck)
{
    ASSERT_TRUE(testdb::serverAvailable());
    TestStore where(GetParam());
    auto store = where.open();
    EXPECT_TRUE(store->latest({}, 2).isEmpty());
    QList<history::Run> runs;
    for (int d : {3, 1, 4, 2})
        for (const char* clinic : {"B", "A"})
            for (const char* check : {"invalid-cid", "title-sex"})
                runs << run(QString::fromUtf8(clinic), day(d), QString::fromUtf8(check), d);
    store->recordRuns(runs);
    const QList<history::Run> all = store->read();
    const auto lastOf = [&](int n, const history::Filter& f) {
        QList<history::Run> out;
        for (const history::Run& r : all)
            if (r.rows > 4 - n && (f.clinic.isEmpty() || r.clinic == f.clinic)
                && (f.check.isEmpty() || r.check == f.check))
                out << r;
        return describe(out);
    };
    const history::Filter filters[] = {{}, {QStringLiteral("title-sex"), {}}, {{}, QStringLiteral("B")}};
    for (const history::Filter& f : filters)
        for (int n : {1, 2, 12}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(f.check, f.clinic).arg(n).toStdString());
            EXPECT_EQ(describe(store->latest(f, n)), lastOf(n, f));
        }
}

INSTANTIATE_TEST_SUITE_P(Stores, HistoryRecords, ::testing::Values(StoreKind::Sqlite, StoreKind::Server), kindName);

// The store holds personal data: a new file, made by a run or by a mark, is its owner's alone
// whatever the umask (SQLite gives its journals the same mode).
TEST(HistorySqliteFile, IsCreatedReadableByItsOwnerOnly)
{
    if (testsupport::rerunAsUnprivilegedUser())
        return;
    QTemporaryDir dir;
    const struct {
        const char* what;
        std::function<void(history::Store&)> write;
    } writers[] = {
        {"a run", [](history::Store& s) { s.recordRuns({listing(day(1), {"A"})}); }},
        {"a mark",
         [](history::Store& s) { s.accept(Site, Check, {"A"}, QStringLiteral("ถูกต้อง"), QStringLiteral("u"), day(1)); }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        const QString file = dir.filePath(QString::fromUtf8(w.what));
        const mode_t kept = ::umask(0);
        history::SqliteStore store(file);
        w.write(store);
        ::umask(kept);
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}
