// The grid on an in-memory result of N rows (100,000 unless `--rows N` or MIDRAS_GRID_ROWS
// says otherwise), 12 columns: setting the source, sorting, grouping, building a filter list,
// the per-cell cost a scrolling view pays, and fitting the columns of a freshly filled grid.
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_models.h"
#include <QAbstractTableModel>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Read by takeRowCount before benchTable() first builds the table, which is sized once;
// BM_ScreenOfCells and BM_Scroll also wrap their positions by it.
int kRows = 100000;
// The model's column count; BenchTable's header names array is sized by it, so a section above 11
// has no name.
constexpr int kCols = 12;

// Cells held as the client library hands them (text), decoded on each data() call as the
// query model does; in one block, so that a million rows fit.
class TextCells : public QAbstractTableModel {
public:
    // One start offset per cell plus one closing offset from done(), hence rows × cols + 1.
    TextCells(int rows, int cols) : rows_(rows), cols_(cols) { start_.reserve(size_t(rows) * cols + 1); }
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : cols_; }
    // An empty reset: the cells stay as they are, but the grid is told its data changed. The
    // benchmarks use this to drop whatever the grid has derived from the rows.
    void rerun()
    {
        beginResetModel();
        endResetModel();
    }

protected:
    // Cells must arrive in row-major order, exactly cols of them per row, because raw() finds a
    // cell at index row × cols + col.
    void put(const QByteArray& v)
    {
        start_.push_back(bytes_.size());
        bytes_.insert(bytes_.end(), v.begin(), v.end());
    }
    // Pushes the end offset of the last cell. Without it, raw() on the final cell would read
    // start_[i + 1] past the vector.
    void done() { start_.push_back(bytes_.size()); }
    // The returned array points into bytes_ without copying, so it is only valid once filling is
    // over and bytes_ no longer grows. For example, with 12 columns, row 2 column 3 is index 27,
    // and its length is start_[28] − start_[27].
    QByteArray raw(int row, int col) const
    {
        const size_t i = size_t(row) * cols_ + col;
        return QByteArray::fromRawData(bytes_.data() + start_[i], qsizetype(start_[i + 1] - start_[i]));
    }

private:
    int rows_, cols_;
    std::vector<char> bytes_;
    std::vector<size_t> start_;
};

// Twelve names, matching the rng() % 12 used to pick them.
const char* const kFirst[] = {"สมชาย", "มาลี",   "เกียรติ", "ไก่",  "กา",  "ประเสริฐ",
                              "วิไล",   "อำนาจ", "สุดา",   "ธนา", "ใจดี", "โสภา"};
// Five titles: BenchTable picks any of them, DentalTable only the last two.
const char* const kTitles[] = {"นาย", "นาง", "นางสาว", "ด.ช.", "ด.ญ."};

// An identity number of its own for each row, in no order.
QByteArray identityNumber(int row)
{
    // Below about 8.59 million rows, row × 104729 stays under the modulus. Each row then gets its
    // own 13-digit number; row 1, for example, gives 1100000104729.
    return QByteArray::number(1100000000000LL + (qint64(row) * 104729) % 900000000000LL);
}

class BenchTable : public TextCells {
public:
    explicit BenchTable(int rows) : TextCells(rows, kCols)
    {
        // A fixed seed gives the same rows on every run. Adding or removing an rng() call in a row
        // shifts every value after it.
        std::mt19937 rng(42);
        // first names from 12 x rows/20 values, surnames from 12 x rows/13.44: about 60% of the
        // surnames distinct at any row count
        const quint32 firstRange = std::max(1, rows / 20);
        // At 100,000 rows, firstRange is 5,000 and lastRange is 7,440. That gives 60,000 possible
        // first names and 89,280 possible surnames.
        const quint32 lastRange = std::max(1, int(rows / 13.44));
        // Each row puts exactly kCols cells, in the order of the header names.
        for (int r = 0; r < rows; ++r) {
            put(identityNumber(r));
            put(kTitles[rng() % 5]);
            put(QByteArray(kFirst[rng() % 12]) + QByteArray::number(rng() % firstRange));
            put(QByteArray(kFirst[rng() % 12]) + "วงศ์" + QByteArray::number(rng() % lastRange));
            put(QByteArray::number(1 + rng() % 2));   // sex code
            // Birthdays fall within 32,000 days of 1930, stored as ISO text so that data() can
            // parse them back into a QDate.
            put(QDate(1930, 1, 1).addDays(rng() % 32000).toString(Qt::ISODate).toLatin1());
            put(QByteArray::number(rng() % 100));   // age
            // The flag is empty in about a third of the rows.
            put(rng() % 3 ? QByteArray("ใช่") : QByteArray());
            put(QByteArray::number(rng() % 20));   // village
            put(QByteArray::number(rng() % 1000));   // house
            // The amount runs from 0.00 to 999.99.
            put(QByteArray::number(double(rng() % 100000) / 100.0, 'f', 2));
            put(rng() % 10 ? QByteArray("9") : QByteArray("1"));
        }
        done();
    }
    // Every call decodes the cell from UTF-8 again, whatever the role. The display role gets text;
    // the edit role gets a typed value, so numbers and dates compare as such.
    QVariant data(const QModelIndex& i, int role) const override
    {
        const QByteArray raw = this->raw(i.row(), i.column());
        const QString text = QString::fromUtf8(raw);
        if (role == Qt::DisplayRole)
            return text;
        if (role != Qt::EditRole)
            return {};
        // These are model columns, in put order: 4 sex, 6 age, 8 moo, 9 house, 10 amount, 5
        // birthday. Column 11 and the text columns fall through to the default.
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
};

// Codes 1 and 2 are the values column 4 holds (1 + rng() % 2). The header names are the key and
// name fields the sex lookup asks for.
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

// Built on first use only. main calls it after takeRowCount, so kRows is final and the build stays
// out of every timing.
BenchTable& benchTable()
{
    static BenchTable t(kRows);
    return t;
}

// A row-number column comes first, so grid column n shows model column n − 1. This is why the
// benchmark arguments 3, 5, 6 and 7 land on fname, sex, birthday and age. discharge is not listed.
table::ColumnDefs benchColumns()
{
    table::ColumnDefs cols;
    table::ColumnDef seq;
    seq.caption = QStringLiteral("ลำดับ");
    seq.rowNumber = true;
    cols.append(seq);
    const char* fields[] = {"cid", "pname", "fname", "lname", "sex",   "birthday",
                            "age", "flag",  "moo",   "house", "amount"};
    for (const char* f : fields) {
        table::ColumnDef c;
        c.field = QString::fromLatin1(f);
        // Sex cells are shown through the c_sex lookup, which Grid registers as the SexTable.
        if (c.field == "sex")
            c.lookup = table::LookupDef{"c_sex", "cancer_sex_id", "cancer_sex_name"};
        cols.append(c);
    }
    return cols;
}

// Each benchmark builds its own grid, shown at 1200 × 800 so that the view lays out as in a
// window. Sorts and filters do not carry between benchmarks; the table itself is shared.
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

// Only attaching the source and handling the events it posts are timed. Detaching is paused, so
// every iteration starts from an empty grid.
void BM_SetSource(benchmark::State& state)
{
    Grid g;
    for (auto _ : state) {
        g.grid.setSource(&benchTable());
        QApplication::processEvents();
        state.PauseTiming();
        g.grid.setSource(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetSource)->Unit(benchmark::kMillisecond);

// The sort on fname stays set across resets, so each iteration times sorting the rows again after
// a data change.
void BM_SourceRerun(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&benchTable());
    g.grid.sortByColumn(3, Qt::AscendingOrder);
    for (auto _ : state) {
        benchTable().rerun();   // sort kept: the rows are sorted again
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SourceRerun)->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&benchTable());
    const int column = int(state.range(0));
    bool up = true;
    for (auto _ : state) {
        // from fresh rows: the grid keeps a column's order keys until its data changes
        state.PauseTiming();
        g.grid.clearSort();
        benchTable().rerun();
        QApplication::processEvents();
        state.ResumeTiming();
        g.grid.sortByColumn(column, up ? Qt::AscendingOrder : Qt::DescendingOrder);
        // Changing direction every time means each sort actually reorders the rows.
        up = !up;
        QApplication::processEvents();
    }
}
// Thai text with many distinct values, a lookup, a date, a number.
BENCHMARK(BM_Sort)->Arg(3)->Arg(5)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_Group(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&benchTable());
    const int column = int(state.range(0));
    for (auto _ : state) {
        g.grid.groupByColumn(column);
        QApplication::processEvents();
        state.PauseTiming();
        // Ungrouping and the reset are left out of the timing, so each iteration groups from fresh
        // rows.
        g.grid.ungroupColumn(column);
        benchTable().rerun();   // fresh rows, no order keys kept
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
// A lookup (2 groups), a number (100 groups), Thai text (about 60,000 groups).
BENCHMARK(BM_Group)->Arg(5)->Arg(7)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_FilterList(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&benchTable());
    const int column = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        benchTable().rerun();   // fresh rows, no order keys kept
        QApplication::processEvents();
        state.ResumeTiming();
        // Grid columns 1 to 3 are cid, pname and fname: nearly all distinct, five values, and many
        // Thai values.
        benchmark::DoNotOptimize(g.grid.filterValues(column));
    }
}
BENCHMARK(BM_FilterList)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ValueFilter(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&benchTable());
    for (auto _ : state) {
        // Grid column 2 is pname; clearing the filter afterwards is paused.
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
    g.grid.setSource(&benchTable());
    g.grid.sortByColumn(3, Qt::AscendingOrder);
    // The model the view reads, so the cost includes the grid's sorting and mapping layers.
    QAbstractItemModel* m = g.grid.view()->model();
    int top = 0;
    for (auto _ : state) {
        for (int r = top; r < top + 40; ++r)
            for (int c = 0; c < kCols; ++c)
                benchmark::DoNotOptimize(m->index(r, c).data(Qt::DisplayRole));
        // The window jumps 997 rows each time and wraps below kRows − 40, so r + 39 stays in
        // range. At 100,000 rows, top runs 0, 997, 1994 and so on, never past 99,959.
        top = (top + 997) % (kRows - 40);
    }
}
BENCHMARK(BM_ScreenOfCells)->Unit(benchmark::kMicrosecond);

void BM_Scroll(benchmark::State& state)
{
    Grid g;
    g.grid.setSource(&benchTable());
    QTreeView* view = g.grid.view();
    int step = 0;
    for (auto _ : state) {
        // Jumps 3001 rows and wraps by kRows. grab() makes the viewport paint the rows now in
        // sight.
        view->verticalScrollBar()->setValue((step += 3001) % kRows);
        benchmark::DoNotOptimize(view->viewport()->grab());
    }
}
BENCHMARK(BM_Scroll)->Unit(benchmark::kMillisecond);

// A dental window's kind of result, 20 columns of 600 rows: what fitting the columns reads.
constexpr int kDentalRows = 600;
const char* const kDentalFields[] = {"cid",      "pname",    "fname",  "lname",     "age",     "proced01", "proced02",
                                     "proced03", "birthday", "moo",    "house",     "address", "school",   "class",
                                     "hospcode", "typearea", "nation", "lastvisit", "doctor"};
// Nineteen fields; with the row-number column, the grid has 20.
constexpr int kDentalCols = int(sizeof(kDentalFields) / sizeof(kDentalFields[0]));

class DentalTable : public TextCells {
public:
    // Seed 7; each row puts kDentalCols cells in field order, and the loop supplies the three
    // proced cells.
    DentalTable() : TextCells(kDentalRows, kDentalCols)
    {
        std::mt19937 rng(7);
        const auto date = [&] { return QDate(2018, 1, 1).addDays(rng() % 2500).toString(Qt::ISODate).toUtf8(); };
        for (int r = 0; r < kDentalRows; ++r) {
            put(identityNumber(r));
            put(kTitles[3 + rng() % 2]);
            put(QByteArray(kFirst[rng() % 12]) + QByteArray::number(rng() % 300));
            put(QByteArray(kFirst[rng() % 12]) + "วงศ์" + QByteArray::number(rng() % 400));
            // The age is text such as "8 ปี 3 เดือน", from 6 to 12 years.
            put(QByteArray::number(6 + rng() % 7) + " ปี " + QByteArray::number(rng() % 12) + " เดือน");
            for (int p = 0; p < 3; ++p)
                put(rng() % 3 ? date() : QByteArray());
            put(date());
            put(QByteArray::number(1 + rng() % 20));
            put(QByteArray::number(1 + rng() % 300) + "/" + QByteArray::number(1 + rng() % 9));
            put("บ้าน" + QByteArray(kFirst[rng() % 12]) + " ต.ในเมือง อ.เมือง จ.ขอนแก่น");
            put("โรงเรียนบ้าน" + QByteArray(kFirst[rng() % 12]));
            put("ป." + QByteArray::number(1 + rng() % 6));
            put("0" + QByteArray::number(3000 + rng() % 10));
            put(QByteArray::number(1 + rng() % 4));
            put(rng() % 20 ? QByteArray("ไทย") : QByteArray("ลาว"));
            put(date());
            put("ทพญ." + QByteArray(kFirst[rng() % 12]) + " " + QByteArray(kFirst[rng() % 12]) + "วงศ์");
        }
        done();
    }
    // Only text, for both roles: fitting reads display text.
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return QString::fromUtf8(raw(i.row(), i.column()));
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return QString::fromLatin1(kDentalFields[s]);
        return {};
    }
};

// A window's grid filled for the first time: the columns fitted to the first rows.
void BM_FitColumns(benchmark::State& state)
{
    // Built once and reused across iterations.
    static DentalTable dental;
    table::ColumnDefs cols;
    table::ColumnDef seq;
    seq.caption = QStringLiteral("ลำดับ");
    seq.rowNumber = true;
    cols.append(seq);
    for (const char* f : kDentalFields) {
        table::ColumnDef c;
        c.field = QString::fromLatin1(f);
        c.caption = QStringLiteral("คอลัมน์ ") + c.field;
        // Every column starts at 40 so that fitting has to widen them.
        c.width = 40;
        cols.append(c);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<grid::DataGrid>();
        g->setColumns(cols);
        g->resize(1200, 800);
        g->show();
        QApplication::processEvents();
        state.ResumeTiming();
        // Only this call is timed. Building, showing and deleting the grid are paused.
        g->setSource(&dental);   // the columns are fitted as the rows arrive
        state.PauseTiming();
        QApplication::processEvents();
        // Reads the fitted width of the first data column.
        benchmark::DoNotOptimize(g->view()->header()->sectionSize(1));
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FitColumns)->Unit(benchmark::kMillisecond);

// The row count: `--rows N` (taken out before Google Benchmark reads its own flags), else
// MIDRAS_GRID_ROWS, else 100,000.
void takeRowCount(int* argc, char** argv)
{
    // The environment is read first, so a --rows on the command line overrides it.
    if (const char* env = std::getenv("MIDRAS_GRID_ROWS"))
        kRows = std::atoi(env);
    // Compacts argv in place, dropping --rows and its value, so Google Benchmark never sees a flag
    // it does not know.
    int out = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < *argc)
            kRows = std::atoi(argv[++i]);
        else if (std::strncmp(argv[i], "--rows=", 7) == 0)
            kRows = std::atoi(argv[i] + 7);
        else
            argv[out++] = argv[i];
    }
    *argc = out;
    // Keeps argv null-terminated after shortening. out never exceeds the old argc, and argv[argc]
    // exists.
    argv[out] = nullptr;
    // atoi turns a non-number into 0, which this catches. At least 100 rows keeps kRows − 40
    // positive for BM_ScreenOfCells' modulus.
    if (kRows < 100) {
        std::fprintf(stderr, "grid_bench: --rows wants a row count of at least 100\n");
        std::exit(2);
    }
}

}   // namespace

int main(int argc, char** argv)
{
    // A display chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    takeRowCount(&argc, argv);
    // the offscreen platform's note on every new window would bury the figures
    static const QtMessageHandler standard = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            standard(type, context, text);
    });
    QApplication app(argc, argv);
    // Builds the shared table before any benchmark runs, so its cost lands in none of them.
    benchTable();
    // Puts the row count into the report's context, so results at different sizes can be told
    // apart.
    benchmark::AddCustomContext("rows", std::to_string(kRows));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
