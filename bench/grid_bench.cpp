// The grid on a 100,000-row, 12-column result: setting the source, sorting, grouping, building
// a filter list, and the per-cell cost a scrolling view pays.
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_models.h"
#include <QAbstractTableModel>
#include <QApplication>
#include <QDate>
#include <QScrollBar>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 12;

// Columns held as the client library hands them (text), decoded on each data() call as the
// query model does.
class BenchTable : public QAbstractTableModel {
public:
    BenchTable()
    {
        std::mt19937 rng(42);
        static const char* const first[] = {"สมชาย", "มาลี",   "เกียรติ", "ไก่",  "กา",  "ประเสริฐ",
                                            "วิไล",   "อำนาจ", "สุดา",   "ธนา", "ใจดี", "โสภา"};
        static const char* const titles[] = {"นาย", "นาง", "นางสาว", "ด.ช.", "ด.ญ."};
        cells_.resize(size_t(kRows) * kCols);
        for (int r = 0; r < kRows; ++r) {
            auto put = [&](int c, QByteArray v) { cells_[size_t(r) * kCols + c] = std::move(v); };
            put(0, QByteArray::number(1100000000000LL + rng() % 900000000000LL));   // cid
            put(1, titles[rng() % 5]);
            put(2, QByteArray(first[rng() % 12]) + QByteArray::number(rng() % 5000));
            put(3, QByteArray(first[rng() % 12]) + "วงศ์" + QByteArray::number(rng() % 3000));
            put(4, QByteArray::number(1 + rng() % 2));   // sex code
            put(5, QDate(1930, 1, 1).addDays(rng() % 32000).toString(Qt::ISODate).toLatin1());
            put(6, QByteArray::number(rng() % 100));   // age
            put(7, rng() % 3 ? QByteArray("ใช่") : QByteArray());
            put(8, QByteArray::number(rng() % 20));   // village
            put(9, QByteArray::number(rng() % 1000));   // house
            put(10, QByteArray::number(double(rng() % 100000) / 100.0, 'f', 2));
            put(11, rng() % 10 ? QByteArray("9") : QByteArray("1"));
        }
    }
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : kCols; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        const QByteArray& raw = cells_[size_t(i.row()) * kCols + i.column()];
        const QString text = QString::fromUtf8(raw);
        if (role == Qt::DisplayRole)
            return text;
        if (role != Qt::EditRole)
            return {};
        switch (i.column()) {
        case 4:
        case 6:
        case 8:
        case 9:
            return raw.toLongLong();
        case 10:
            return raw.toDouble();
        case 5:
            return QDate::fromString(text, Qt::ISODate);
        default:
            return text;
        }
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        static const char* const names[kCols] = {"cid", "pname", "fname", "lname", "sex",    "birthday",
                                                 "age", "flag",  "moo",   "house", "amount", "discharge"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return QString::fromLatin1(names[s]);
        return {};
    }
    void rerun()
    {
        beginResetModel();
        endResetModel();
    }

private:
    std::vector<QByteArray> cells_;
};

class SexTable : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 2; }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        if (i.column() == 0)
            return qlonglong(i.row() + 1);
        return i.row() == 0 ? QStringLiteral("ชาย") : QStringLiteral("หญิง");
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return s == 0 ? QStringLiteral("cancer_sex_id") : QStringLiteral("cancer_sex_name");
        return {};
    }
};

BenchTable& table()
{
    static BenchTable t;
    return t;
}

grid::ColumnDefs benchColumns()
{
    grid::ColumnDefs cols;
    grid::ColumnDef seq;
    seq.caption = QStringLiteral("ลำดับ");
    seq.rowNumber = true;
    cols.append(seq);
    const char* fields[] = {"cid", "pname", "fname", "lname", "sex",   "birthday",
                            "age", "flag",  "moo",   "house", "amount"};
    for (const char* f : fields) {
        grid::ColumnDef c;
        c.field = QString::fromLatin1(f);
        if (c.field == "sex")
            c.lookup = grid::LookupDef{"c_sex", "cancer_sex_id", "cancer_sex_name"};
        cols.append(c);
    }
    return cols;
}

struct Grid {
    grid::DataGrid grid;
    SexTable sexes;
    Grid()
    {
        grid.setColumns(benchColumns());
        grid.setLookupSource("c_sex", &sexes);
        grid.resize(1200, 800);
        grid.show();
    }
};

void BM_SetSource(benchmark::State& state)
{
    Grid g;
    for (auto _ : state) {
        g.grid.setSource(&table());
        QApplication::processEvents();
        state.PauseTiming();
        g.grid.setSource(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetSource)->Unit(benchmark::kMillisecond);

void BM_SourceRerun(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&table());
    g.grid.sortByColumn(3, Qt::AscendingOrder);
    for (auto _ : state) {
        table().rerun();   // sort kept: the rows are sorted again
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SourceRerun)->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&table());
    const int column = int(state.range(0));
    bool up = true;
    for (auto _ : state) {
        // from fresh rows: the grid keeps a column's order keys until its data changes
        state.PauseTiming();
        g.grid.clearSort();
        table().rerun();
        QApplication::processEvents();
        state.ResumeTiming();
        g.grid.sortByColumn(column, up ? Qt::AscendingOrder : Qt::DescendingOrder);
        up = !up;
        QApplication::processEvents();
    }
}
// Thai text with many distinct values, a lookup, a date, a number.
BENCHMARK(BM_Sort)->Arg(3)->Arg(5)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_Group(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&table());
    const int column = int(state.range(0));
    for (auto _ : state) {
        g.grid.groupByColumn(column);
        QApplication::processEvents();
        state.PauseTiming();
        g.grid.ungroupColumn(column);
        table().rerun();   // fresh rows, no order keys kept
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
// A lookup (2 groups), a number (100 groups), Thai text (about 60,000 groups).
BENCHMARK(BM_Group)->Arg(5)->Arg(7)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_FilterList(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&table());
    const int column = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        table().rerun();   // fresh rows, no order keys kept
        QApplication::processEvents();
        state.ResumeTiming();
        benchmark::DoNotOptimize(g.grid.filterValues(column));
    }
}
BENCHMARK(BM_FilterList)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ValueFilter(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&table());
    for (auto _ : state) {
        g.grid.setValueFilter(2, {QStringLiteral("นาง"), QStringLiteral("นาย")});
        QApplication::processEvents();
        state.PauseTiming();
        g.grid.clearFilters();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ValueFilter)->Unit(benchmark::kMillisecond);

// What one screenful of cells costs the view: display text of 40 rows x 12 columns, sorted.
void BM_ScreenOfCells(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&table());
    g.grid.sortByColumn(3, Qt::AscendingOrder);
    QAbstractItemModel* m = g.grid.view()->model();
    int top = 0;
    for (auto _ : state) {
        for (int r = top; r < top + 40; ++r)
            for (int c = 0; c < kCols; ++c)
                benchmark::DoNotOptimize(m->index(r, c).data(Qt::DisplayRole));
        top = (top + 997) % (kRows - 40);
    }
}
BENCHMARK(BM_ScreenOfCells)->Unit(benchmark::kMicrosecond);

void BM_Scroll(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&table());
    QTreeView* view = g.grid.view();
    int step = 0;
    for (auto _ : state) {
        view->verticalScrollBar()->setValue((step += 3001) % kRows);
        benchmark::DoNotOptimize(view->viewport()->grab());
    }
}
BENCHMARK(BM_Scroll)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    table();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
