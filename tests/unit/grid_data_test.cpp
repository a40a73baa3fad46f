// What the grid shows: row numbers, lookups, edits, sorting, filters and grouping, read back
// through snapshot() as the export and the command line take it.
#include "grid_test_model.h"
#include "platform/grid/data_grid.h"
#include "platform/table/grid_values.h"
#include <QCollator>
#include <QTreeView>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace grid;
using namespace table;

namespace {

// Column positions in the order personColumns lists them. Seq is the row-number column and has no
// field, so each other column sits one place after its field in kPersonFields.
enum Col { Seq, Cid, Pname, Fname, Sex, Birth, Age };

// Columns for the fixture. The row-number column takes no field and is read-only. Sex shows names
// from the "c_sex" lookup, matching the record's code against cancer_sex_id and showing
// cancer_sex_name.
ColumnDefs personColumns()
{
    ColumnDef seq;
    seq.caption = QStringLiteral("ลำดับ");
    seq.rowNumber = true;
    seq.readOnly = true;
    ColumnDef cid = makeColumn(QStringLiteral("เลขบัตรประจำตัว"), "cid", 105, -1, true);
    ColumnDef pname = makeColumn(QStringLiteral("คำนำหน้า"), "pname");
    ColumnDef fname = makeColumn(QStringLiteral("ชื่อ"), "fname");
    ColumnDef sex = makeColumn(QStringLiteral("เพศ"), "sex", 101);
    sex.lookup = LookupDef{"c_sex", "cancer_sex_id", "cancer_sex_name"};
    ColumnDef birth = makeColumn(QString(), "birth");   // no caption: the field name shows
    ColumnDef age = makeColumn(QStringLiteral("อายุ"), "age");
    return {seq, cid, pname, fname, sex, birth, age};
}

// Five records in kPersonFields order; their row numbers 1 to 5 follow this order. Record 3 has a
// NULL birth and record 4 a NULL prefix and age. Record 4's sex code 3 has no lookup name, and
// record 5's birth is zero-date text. The ages 44, 10, 2, 100 sort differently as text ("10" <
// "100" < "2" < "44") than as numbers.
QList<QVariantList> personRows()
{
    return {
        {"3100", QStringLiteral("นาย"), QStringLiteral("สมชาย"), 1, QDate(1980, 1, 2), qlonglong(44)},
        {"3101", QStringLiteral("นาง"), QStringLiteral("มาลี"), 2, QDate(1990, 5, 6), qlonglong(10)},
        {"3102", QStringLiteral("นาย"), QStringLiteral("เกียรติ"), 1, QVariant(), qlonglong(2)},
        {"3103", QString(), QStringLiteral("ไก่"), 3, QDate(1975, 3, 4), QVariant()},
        {"3104", QStringLiteral("นางสาว"), QStringLiteral("กา"), 2, QStringLiteral("0000-00-00"), qlonglong(100)},
    };
}

const QStringList kPersonFields = {"cid", "pname", "fname", "sex", "birth", "age"};

// The grid is declared after the two tables, so it is destroyed before the tables it reads.
struct GridDataTest : ::testing::Test {
    TestTable person{kPersonFields, personRows()};
    TestTable sexes{{"cancer_sex_id", "cancer_sex_name"},
                    {{qlonglong(1), QStringLiteral("ชาย")}, {qlonglong(2), QStringLiteral("หญิง")}}};
    std::unique_ptr<DataGrid> grid = std::make_unique<DataGrid>();

    // The columns are set before the source, and the lookup table is attached last, under the same
    // name the Sex column's LookupDef uses.
    void SetUp() override
    {
        grid->setColumns(personColumns());
        grid->setSource(&person);
        grid->setLookupSource("c_sex", &sexes);
    }
    // The column is found by its header caption, not by its index, because a grouped column leaves
    // the captions and the later columns shift. Group rows are skipped. If the caption is missing,
    // indexOf gives -1 and value(-1) gives an invalid QVariant.
    QList<QVariant> column(int c) const
    {
        QList<QVariant> out;
        const GridSnapshot s = grid->snapshot();
        const qsizetype at = s.captions.indexOf(personColumns()[c].headerText());
        for (const ShownRow& r : s.rows)
            if (!r.isGroup)
                out.append(r.values.value(at));
        return out;
    }
    // The row number of each shown record, in shown order. Each number is the record's place in
    // personRows, so the list shows where every record went.
    QList<qlonglong> numbers() const
    {
        QList<qlonglong> out;
        for (const QVariant& v : column(Seq))
            out.append(v.toLongLong());
        return out;
    }
};

}   // namespace

TEST_F(GridDataTest, SnapshotShowsTypedValuesUnderCaptions)
{
    const GridSnapshot s = grid->snapshot();
    EXPECT_EQ(s.captions,
              (QStringList{QStringLiteral("ลำดับ"), QStringLiteral("เลขบัตรประจำตัว"), QStringLiteral("คำนำหน้า"),
                           QStringLiteral("ชื่อ"), QStringLiteral("เพศ"), "birth", QStringLiteral("อายุ")}));
    ASSERT_EQ(s.rows.size(), 5);
    EXPECT_EQ(s.rows[0].values[Seq], QVariant(qlonglong(1)));
    // The row number comes out as a 64-bit integer, not as text.
    EXPECT_EQ(s.rows[0].values[Seq].typeId(), QMetaType::LongLong);
    EXPECT_EQ(s.rows[0].values[Sex], QVariant(QStringLiteral("ชาย")));
    EXPECT_EQ(s.rows[0].values[Birth], QVariant(QDate(1980, 1, 2)));
    EXPECT_FALSE(s.rows[2].values[Birth].isValid());   // NULL stays NULL
    // The zero date cannot become a QDate, so the server's text is kept as it came.
    EXPECT_EQ(s.rows[4].values[Birth], QVariant(QStringLiteral("0000-00-00")));
    EXPECT_EQ(grid->shownRowCount(), 5);
}

TEST_F(GridDataTest, RowNumbersStayWithTheirRecords)
{
    grid->sortByColumn(Fname, Qt::AscendingOrder);
    // Thai order: leading vowels are skipped, so เกียรติ sorts with ก.
    EXPECT_EQ(column(Fname),
              (QList<QVariant>{QStringLiteral("กา"), QStringLiteral("เกียรติ"), QStringLiteral("ไก่"),
                               QStringLiteral("มาลี"), QStringLiteral("สมชาย")}));
    // The numbers travel with their records: กา is record 5, เกียรติ is record 3, and so on.
    EXPECT_EQ(numbers(), (QList<qlonglong>{5, 3, 4, 2, 1}));

    grid->setValueFilter(Pname, {QStringLiteral("นาย")});
    // The filter keeps records 1 and 3, still in name order: เกียรติ (3) before สมชาย (1).
    EXPECT_EQ(numbers(), (QList<qlonglong>{3, 1}));

    grid->groupByColumn(Sex);
    grid->clearFilters();
    grid->clearSort();
    // Record 4's code 3 has no name, so it forms the blank group. Then come ชาย (records 1 and 3)
    // and หญิง (records 2 and 5), each in source order once the sort is cleared.
    EXPECT_EQ(numbers(), (QList<qlonglong>{4, 1, 3, 2, 5}));   // blank sex first, then ชาย, หญิง
}

TEST_F(GridDataTest, SortsOnTypedValues)
{
    struct Case {
        int column;
        Qt::SortOrder order;
        QList<qlonglong> numbers;
    };
    // Birth ascending: NULL (3), 1975 (4), 1980 (1), 1990 (2), then the text (5).
    const Case cases[] = {
        // 2 < 10 < 44 < 100 as numbers; NULL first
        {Age, Qt::AscendingOrder, {4, 3, 2, 1, 5}},
        {Age, Qt::DescendingOrder, {5, 1, 2, 3, 4}},
        // dates as dates, NULL first, the zero-date text after them
        {Birth, Qt::AscendingOrder, {3, 4, 1, 2, 5}},
        // a lookup column sorts by the name shown: blank, ชาย, ชาย, หญิง, หญิง
        {Sex, Qt::AscendingOrder, {4, 1, 3, 2, 5}},
    };
    for (const Case& c : cases) {
        grid->sortByColumn(c.column, c.order);
        EXPECT_EQ(numbers(), c.numbers) << "column " << c.column;
    }
}

// Sex descending gives หญิง {2 aged 10, 5 aged 100}, then ชาย {1 aged 44, 3 aged 2}, then blank
// {4}. With the third argument true, age becomes a second key inside each sex, so the rows come
// out 2, 5, 3, 1, 4.
TEST_F(GridDataTest, SortOnSeveralColumns)
{
    grid->sortByColumn(Sex, Qt::DescendingOrder);
    grid->sortByColumn(Age, Qt::AscendingOrder, true);
    EXPECT_EQ(numbers(), (QList<qlonglong>{2, 5, 3, 1, 4}));
    grid->sortByColumn(Age, Qt::DescendingOrder, true);   // same column: order changes in place
    EXPECT_EQ(numbers(), (QList<qlonglong>{5, 2, 1, 3, 4}));
    // Re-sorting a column that is already a key changes its order and does not add a third key.
    EXPECT_EQ(grid->sortColumns().size(), 2);
}

TEST_F(GridDataTest, LookupNamesFollowTheLookupModel)
{
    TestTable lateSexes({"cancer_sex_id", "cancer_sex_name"});
    grid->setLookupSource("c_sex", &lateSexes);
    // The lookup table has no rows yet, so no code finds a name.
    EXPECT_EQ(column(Sex), QList<QVariant>(5, QVariant()));   // lookup not open yet

    lateSexes.setRows({{"1", QStringLiteral("ชาย")}, {"2", QStringLiteral("หญิง")}});   // text keys
    // The text keys "1" and "2" still match the integer codes in the records. Code 3 finds no
    // name.
    EXPECT_EQ(column(Sex),
              (QList<QVariant>{QStringLiteral("ชาย"), QStringLiteral("หญิง"), QStringLiteral("ชาย"), QVariant(),
                               QStringLiteral("หญิง")}));

    // Closing the lookup table takes the names away again.
    lateSexes.close();
    EXPECT_EQ(column(Sex), QList<QVariant>(5, QVariant()));
}

TEST_F(GridDataTest, LookupResetResortsAndRefilters)
{
    grid->sortByColumn(Sex, Qt::AscendingOrder);
    grid->setValueFilter(Sex, {QStringLiteral("หญิง")});
    EXPECT_EQ(numbers(), (QList<qlonglong>{2, 5}));
    // Names swap: the filter on the name now matches the other code, and the order follows.
    sexes.setRows({{qlonglong(2), QStringLiteral("ชาย")}, {qlonglong(1), QStringLiteral("หญิง")}});
    // After the swap, code 1 is named หญิง, so the filter on that name now keeps records 1 and 3.
    EXPECT_EQ(numbers(), (QList<qlonglong>{1, 3}));
}

// The source has both "cid" and "CID": the exact name binds first. "fname" has no exact match and
// binds to "Fname".
TEST_F(GridDataTest, FieldsBindToTheFirstOfTheirName)
{
    TestTable dup({"cid", "CID", "Fname"}, {{"a", "b", QStringLiteral("x")}});
    grid->setSource(&dup);
    const GridSnapshot s = grid->snapshot();
    EXPECT_EQ(s.rows[0].values[Cid], QVariant("a"));
    EXPECT_EQ(s.rows[0].values[Fname], QVariant(QStringLiteral("x")));   // case-insensitive fallback
    EXPECT_FALSE(s.rows[0].values[Age].isValid());   // no such field: empty
}

TEST_F(GridDataTest, EditsStayUntilTheSourceResets)
{
    // The edits go through the view's model, as an editor would make them. Model columns match
    // Col.
    QAbstractItemModel* m = grid->view()->model();
    const QModelIndex name = m->index(0, Fname);
    ASSERT_TRUE(m->setData(name, QStringLiteral("แก้ไข")));
    ASSERT_TRUE(m->setData(m->index(0, Age), QStringLiteral("7")));   // editor text, number column
    ASSERT_TRUE(m->setData(m->index(1, Sex), qlonglong(1)));   // lookup edits store the code

    grid->sortByColumn(Age, Qt::AscendingOrder);
    // The edited age 7 is stored as a number. It sorts NULL (4), 2 (3), 7 (1), 10 (2), 100 (5).
    EXPECT_EQ(numbers(), (QList<qlonglong>{4, 3, 1, 2, 5}));   // 7 sorts as a number
    grid->clearSort();
    EXPECT_EQ(column(Fname)[0], QVariant(QStringLiteral("แก้ไข")));
    EXPECT_EQ(column(Age)[0], QVariant(qlonglong(7)));
    EXPECT_EQ(column(Sex)[1], QVariant(QStringLiteral("ชาย")));

    // Resetting the source drops every edit and shows the server's values again.
    person.setRows(personRows());   // the query runs again
    EXPECT_EQ(column(Fname)[0], QVariant(QStringLiteral("สมชาย")));
    EXPECT_EQ(column(Age)[0], QVariant(qlonglong(44)));
    EXPECT_EQ(column(Sex)[1], QVariant(QStringLiteral("หญิง")));
}

// Seq is marked readOnly in personColumns; Cid is built with makeColumn's extra arguments and
// refuses edits too. Both report no editable flag, and setData on them fails.
TEST_F(GridDataTest, ReadOnlyColumnsRefuseEdits)
{
    QAbstractItemModel* m = grid->view()->model();
    for (int c : {Seq, Cid}) {
        EXPECT_FALSE(m->flags(m->index(0, c)) & Qt::ItemIsEditable);
        EXPECT_FALSE(m->setData(m->index(0, c), QStringLiteral("x")));
    }
    EXPECT_TRUE(m->flags(m->index(0, Fname)) & Qt::ItemIsEditable);
    EXPECT_EQ(column(Cid)[0], QVariant("3100"));
}

// Three sex groups (blank, ชาย, หญิง) plus five records make eight rows. Each group text is
// "caption : name (count)". The blank group has an empty name, hence two spaces. Rows go: blank
// header, record 4, ชาย header, records 1 and 3, หญิง header at index 5, then its records.
TEST_F(GridDataTest, GroupingAndUngrouping)
{
    grid->groupByColumn(Sex);
    GridSnapshot s = grid->snapshot();
    EXPECT_FALSE(s.captions.contains(QStringLiteral("เพศ")));   // the grouped column leaves the headers
    ASSERT_EQ(s.rows.size(), 8);
    EXPECT_TRUE(s.rows[0].isGroup);
    EXPECT_EQ(s.rows[0].groupText, QStringLiteral("เพศ :  (1)"));
    EXPECT_EQ(s.rows[2].groupText, QStringLiteral("เพศ : ชาย (2)"));
    EXPECT_EQ(s.rows[5].groupText, QStringLiteral("เพศ : หญิง (2)"));
    EXPECT_EQ(s.rows[5].level, 0);
    // A record row holds one value per remaining caption, six here.
    EXPECT_EQ(s.rows[3].values.size(), s.captions.size());

    // A second grouped column nests under the first at level 1. The count is 5 records plus 3 sex
    // groups plus 4 prefix groups, which gives 12 shown rows.
    grid->groupByColumn(Pname);
    s = grid->snapshot();
    QStringList texts;
    for (const ShownRow& r : s.rows)
        if (r.isGroup)
            texts << QString::number(r.level) + r.groupText;
    EXPECT_EQ(
        texts,
        (QStringList{QStringLiteral("0เพศ :  (1)"), QStringLiteral("1คำนำหน้า :  (1)"), QStringLiteral("0เพศ : ชาย (2)"),
                     QStringLiteral("1คำนำหน้า : นาย (2)"), QStringLiteral("0เพศ : หญิง (2)"),
                     QStringLiteral("1คำนำหน้า : นาง (1)"), QStringLiteral("1คำนำหน้า : นางสาว (1)")}));
    EXPECT_EQ(grid->shownRowCount(), 12);

    grid->sortByColumn(Sex, Qt::DescendingOrder);   // a grouped column sorts its groups
    EXPECT_EQ(grid->snapshot().rows[0].groupText, QStringLiteral("เพศ : หญิง (2)"));

    // Once both columns are ungrouped, all 7 captions and the five flat rows come back.
    grid->ungroupColumn(Sex);
    grid->ungroupColumn(Pname);
    s = grid->snapshot();
    EXPECT_EQ(s.rows.size(), 5);
    EXPECT_EQ(s.captions.size(), 7);
    EXPECT_TRUE(grid->groupColumns().isEmpty());
}

// The grouping is kept while the source is empty. When the rows return, the same 3 groups and 5
// records are rebuilt, 8 rows in all.
TEST_F(GridDataTest, GroupingSurvivesSourceReset)
{
    grid->groupByColumn(Sex);
    person.close();
    EXPECT_EQ(grid->shownRowCount(), 0);
    person.setRows(personRows());
    EXPECT_EQ(grid->shownRowCount(), 8);
    EXPECT_EQ(grid->groupColumns(), QList<int>{Sex});
}

TEST_F(GridDataTest, Filters)
{
    using K = ColumnFilter::Kind;
    // Builders for the filter kinds. custom holds one or two conditions joined by AND, or by OR
    // when orJoin is set. values fills only the list and leaves kind at its default.
    auto custom = [](int column, FilterCondition a, std::optional<FilterCondition> b = {}, bool orJoin = false) {
        ColumnFilter f;
        f.kind = K::Custom;
        f.first = a;
        f.second = b;
        f.orJoin = orJoin;
        return std::make_pair(column, f);
    };
    auto values = [](int column, QVariantList v) {
        ColumnFilter f;
        f.values = v;
        return std::make_pair(column, f);
    };
    auto kind = [](int column, K k) {
        ColumnFilter f;
        f.kind = k;
        return std::make_pair(column, f);
    };
    struct Case {
        std::pair<int, ColumnFilter> filter;
        QList<qlonglong> numbers;
        QString text;
    };
    // The ages 44 and 2.0 match records 1 and 3: the double 2.0 equals the integer 2 and is
    // written "2". Age > 5 and < 50 keeps 44 and 10; a NULL age passes neither. Birth < 1985-01-01
    // keeps 1980, 1975 and record 5's zero-date text, but not the NULL. NotEquals 44 keeps the
    // NULL age of record 4.
    const Case cases[] = {
        {values(Pname, {QStringLiteral("นาย"), QStringLiteral("นาง")}),
         {1, 2, 3},
         QStringLiteral("[คำนำหน้า] เป็นค่าใดค่าหนึ่งใน ('นาย', 'นาง')")},
        {values(Sex, {QStringLiteral("หญิง")}), {2, 5}, QStringLiteral("[เพศ] = 'หญิง'")},
        {values(Age, {qlonglong(44), 2.0}), {1, 3}, QStringLiteral("[อายุ] เป็นค่าใดค่าหนึ่งใน (44, 2)")},
        {kind(Pname, K::Blanks), {4}, QStringLiteral("[คำนำหน้า] เป็นค่าว่าง")},
        {kind(Birth, K::Blanks), {3}, QStringLiteral("[birth] เป็นค่าว่าง")},
        {kind(Sex, K::NonBlanks), {1, 2, 3, 5}, QStringLiteral("[เพศ] ไม่ใช่ค่าว่าง")},
        {custom(Age, {FilterOp::Greater, "5"}, FilterCondition{FilterOp::Less, "50"}),
         {1, 2},
         QStringLiteral("([อายุ] > '5' และ [อายุ] < '50')")},
        {custom(Age, {FilterOp::Less, "5"}, FilterCondition{FilterOp::Greater, "50"}, true),
         {3, 5},
         QStringLiteral("([อายุ] < '5' หรือ [อายุ] > '50')")},
        {custom(Birth, {FilterOp::Less, "1985-01-01"}), {1, 4, 5}, QStringLiteral("[birth] < '1985-01-01'")},
        {custom(Fname, {FilterOp::Contains, QStringLiteral("มา")}), {2}, QStringLiteral("[ชื่อ] มีคำว่า 'มา'")},
        {custom(Pname, {FilterOp::BeginsWith, QStringLiteral("นาง")}),
         {2, 5},
         QStringLiteral("[คำนำหน้า] ขึ้นต้นด้วย 'นาง'")},
        {custom(Sex, {FilterOp::Equals, QStringLiteral("ชาย")}), {1, 3}, QStringLiteral("[เพศ] = 'ชาย'")},
        {custom(Age, {FilterOp::NotEquals, "44"}), {2, 3, 4, 5}, QStringLiteral("[อายุ] <> '44'")},
        {custom(Cid, {FilterOp::Equals, "3104"}, FilterCondition{FilterOp::Equals, "3100"}, true),
         {1, 5},
         QStringLiteral("([เลขบัตรประจำตัว] = '3104' หรือ [เลขบัตรประจำตัว] = '3100')")},
    };
    // Each case starts from no filter: it sets one, checks the rows and the text, then clears it
    // and expects all five records back.
    for (const Case& c : cases) {
        grid->setFilter(c.filter.first, c.filter.second);
        EXPECT_EQ(numbers(), c.numbers) << c.text.toStdString();
        EXPECT_EQ(grid->filterText(), c.text);
        grid->clearFilters();
        EXPECT_EQ(grid->filterText(), QString());
        EXPECT_EQ(grid->shownRowCount(), 5);
    }
}

TEST_F(GridDataTest, FiltersCombineAndSurviveSourceReset)
{
    grid->setValueFilter(Sex, {QStringLiteral("ชาย"), QStringLiteral("หญิง")});
    grid->setCustomFilter(Age, {FilterOp::Greater, "5"});
    // The filters join with AND. The sex list drops record 4 (blank), and age > 5 drops record 3
    // (aged 2).
    EXPECT_EQ(numbers(), (QList<qlonglong>{1, 2, 5}));
    EXPECT_EQ(grid->filterText(), QStringLiteral("[เพศ] เป็นค่าใดค่าหนึ่งใน ('ชาย', 'หญิง') และ [อายุ] > '5'"));
    person.setRows(personRows());
    EXPECT_EQ(numbers(), (QList<qlonglong>{1, 2, 5}));
    grid->clearFilter(Sex);
    // With the sex filter gone, record 4 still fails age > 5 because its age is NULL.
    EXPECT_EQ(numbers(), (QList<qlonglong>{1, 2, 5}));
    grid->clearFilter(Age);
    EXPECT_EQ(grid->shownRowCount(), 5);
}

TEST_F(GridDataTest, FilterListOffersDistinctValuesOfTheOtherFiltersRows)
{
    // Each list holds distinct values with no blank entry, sorted by their typed value, so ages
    // run 2, 10, 44, 100 and not in text order.
    EXPECT_EQ(grid->filterValues(Pname),
              (QVariantList{QStringLiteral("นาง"), QStringLiteral("นางสาว"), QStringLiteral("นาย")}));
    EXPECT_EQ(grid->filterValues(Sex), (QVariantList{QStringLiteral("ชาย"), QStringLiteral("หญิง")}));
    EXPECT_EQ(grid->filterValues(Age), (QVariantList{qlonglong(2), qlonglong(10), qlonglong(44), qlonglong(100)}));
    // A column's own filter does not narrow its own list: both sexes stay on offer.
    grid->setValueFilter(Sex, {QStringLiteral("ชาย")});
    EXPECT_EQ(grid->filterValues(Sex), (QVariantList{QStringLiteral("ชาย"), QStringLiteral("หญิง")}));
    grid->setValueFilter(Pname, {QStringLiteral("นาย")});
    // The other columns' filters do.
    EXPECT_EQ(grid->filterValues(Sex), (QVariantList{QStringLiteral("ชาย")}));
    EXPECT_EQ(grid->filterValues(Pname), (QVariantList{QStringLiteral("นาย")}));
}

// Visits of one day that differ only by their time (down to a second): sorting orders them by
// the time, grouping makes one group of each moment and shows its time, and the filter list
// offers each moment.
TEST(GridDateTimes, TheTimeOfDayCountsInSortGroupsAndFilterList)
{
    // Visit a is at 14:30 and so is e. Visit b is at 08:05:01, one second after d at 08:05:00.
    // Visit c is on the day before, at 23:59:59.
    const QDate day(2017, 3, 12);
    TestTable visits({"vn", "vsttime"},
                     {
                         {"a", QDateTime(day, QTime(14, 30))},
                         {"b", QDateTime(day, QTime(8, 5, 1))},
                         {"c", QDateTime(day.addDays(-1), QTime(23, 59, 59))},
                         {"d", QDateTime(day, QTime(8, 5))},
                         {"e", QDateTime(day, QTime(14, 30))},
                     });
    DataGrid grid;
    grid.setColumns({makeColumn("vn", "vn"), makeColumn(QStringLiteral("เวลารับบริการ"), "vsttime")});
    grid.setSource(&visits);
    const auto visitOrder = [&] {
        std::string out;
        for (const ShownRow& r : grid.snapshot().rows)
            if (!r.isGroup)
                out += r.values[0].toString().toStdString();
        return out;
    };

    grid.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(visitOrder(), "cdbae");
    grid.sortByColumn(1, Qt::DescendingOrder);
    // The tie between a and e keeps source order in both directions.
    EXPECT_EQ(visitOrder(), "aebdc");   // the two at 14:30 keep their order

    grid.clearSort();
    grid.groupByColumn(1);
    std::vector<std::string> groups;
    for (const ShownRow& r : grid.snapshot().rows)
        if (r.isGroup)
            groups.push_back(r.groupText.toStdString());
    EXPECT_EQ(
        groups,
        (std::vector<std::string>{"เวลารับบริการ : 2017-03-11 23:59:59 (1)", "เวลารับบริการ : 2017-03-12 08:05:00 (1)",
                                  "เวลารับบริการ : 2017-03-12 08:05:01 (1)", "เวลารับบริการ : 2017-03-12 14:30:00 (2)"}));
    // With no sort, grouping orders the records by their group, the same as an ascending sort.
    EXPECT_EQ(visitOrder(), "cdbae");

    std::vector<std::string> offered;
    for (const QVariant& v : grid.filterValues(1))
        offered.push_back(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString());
    EXPECT_EQ(offered,
              (std::vector<std::string>{"2017-03-11 23:59:59", "2017-03-12 08:05:00", "2017-03-12 08:05:01",
                                        "2017-03-12 14:30:00"}));
}

namespace {

// The texts as a grid of one column sorted by it shows them.
QStringList sortedByGrid(const QStringList& texts)
{
    // Each text becomes one row of a one-column grid with an empty caption, sorted ascending; the
    // shown order is read back from the snapshot.
    QList<QVariantList> rows;
    for (const QString& t : texts)
        rows.append({t});
    TestTable t({"name"}, rows);
    DataGrid grid;
    grid.setColumns({makeColumn("", "name")});
    grid.setSource(&t);
    grid.sortByColumn(0, Qt::AscendingOrder);
    QStringList sorted;
    for (const ShownRow& r : grid.snapshot().rows)
        sorted << r.values[0].toString();
    return sorted;
}

}   // namespace

TEST(GridThaiOrder, LeadingVowelsAreSkipped)
{
    // The expected order skips the leading vowels เ แ โ ใ ไ and orders by the consonant after
    // them: ก, then ข, ค, จ, ต.
    const QStringList names = {QStringLiteral("ใจ"), QStringLiteral("ขา"), QStringLiteral("ไก่"), QStringLiteral("แข"),
                               QStringLiteral("กา"), QStringLiteral("โต"), QStringLiteral("เก"), QStringLiteral("คน")};
    EXPECT_EQ(sortedByGrid(names),
              (QStringList{QStringLiteral("กา"), QStringLiteral("เก"), QStringLiteral("ไก่"), QStringLiteral("ขา"),
                           QStringLiteral("แข"), QStringLiteral("คน"), QStringLiteral("ใจ"), QStringLiteral("โต")}));
}

// Texts the collation finds equal but whose characters differ (the same tone mark and vowel
// typed in either order) stay apart: each keeps its own group and filter value, and rows sort
// by their characters after the collation, then by their place in the result. The order over
// many Thai words is the Thai collator's.
TEST(GridThaiOrder, EqualCollationKeysStayApartInCharacterOrder)
{
    const QString vowelFirst = QStringLiteral("ก\u0E38\u0E48ม");   // the canonical order
    const QString toneFirst = QStringLiteral("ก\u0E48\u0E38ม");
    // The test rests on this: the collator must find the two spellings equal.
    ASSERT_EQ(thaiCollator().compare(vowelFirst, toneFirst), 0);
    TestTable t({"id", "name"},
                {{"a", toneFirst},
                 {"b", vowelFirst},
                 {"c", QStringLiteral("ขา")},
                 {"d", toneFirst},
                 {"e", QStringLiteral("กา")},
                 {"f", vowelFirst}});
    DataGrid grid;
    grid.setColumns({makeColumn("id", "id"), makeColumn("name", "name")});
    grid.setSource(&t);
    const auto ids = [&] {
        std::string out;
        for (const ShownRow& r : grid.snapshot().rows)
            out += r.isGroup ? "|" : r.values[0].toString().toStdString();
        return out;
    };
    grid.sortByColumn(1, Qt::AscendingOrder);
    // กา (e) comes first. The two spellings tie in the collation and are then ordered by their
    // characters, vowelFirst (b, f) before toneFirst (a, d). Last comes ขา (c).
    EXPECT_EQ(ids(), "ebfadc");
    grid.sortByColumn(1, Qt::DescendingOrder);
    // Descending reverses the character order (toneFirst before vowelFirst), but records that are
    // fully equal keep their source order: a before d, b before f.
    EXPECT_EQ(ids(), "cadbfe");
    EXPECT_EQ(grid.filterValues(1), (QVariantList{QStringLiteral("กา"), vowelFirst, toneFirst, QStringLiteral("ขา")}));
    grid.clearSort();
    grid.groupByColumn(1);
    // Each "|" is a group header: the two spellings form separate groups.
    EXPECT_EQ(ids(), "|e|bf|ad|c");

    // words with leading vowels, tone marks, digits and Latin letters, in no order
    const QStringList words = {QStringLiteral("เกียรติ"),
                               QStringLiteral("ไก่"),
                               QStringLiteral("กา"),
                               QStringLiteral("ก้า"),
                               QStringLiteral("ก่า"),
                               QStringLiteral("โสภา"),
                               QStringLiteral("สุดา"),
                               QStringLiteral("ใจดี"),
                               QStringLiteral("แข"),
                               QStringLiteral("ขวัญ"),
                               QStringLiteral("ฤดี"),
                               QStringLiteral("ฤๅษี"),
                               QStringLiteral("นาย"),
                               QStringLiteral("น.ส."),
                               QStringLiteral("นางสาว"),
                               QStringLiteral("ด.ช."),
                               QStringLiteral("ธนา2"),
                               QStringLiteral("ธนา10"),
                               QStringLiteral("Somchai"),
                               QStringLiteral("somchai"),
                               QStringLiteral("อำนาจ"),
                               QStringLiteral("อํานาจ"),
                               QStringLiteral("ฮา"),
                               QStringLiteral("เก"),
                               toneFirst,
                               vowelFirst,
                               QStringLiteral("ก"),
                               QStringLiteral("กก")};
    QStringList expected = words;
    // The expected order sorts by the collator, then breaks ties with QString's code-unit order.
    // stable_sort keeps equal words in list order.
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        const int c = thaiCollator().compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    EXPECT_EQ(sortedByGrid(words), expected);
}
