/*
 * Renders one self-contained HTML page comparing clinics across checks from their recorded runs.
 * clinicRows groups the runs by clinic and, for each check, picks the count from the clinic's
 * latest run and the latest earlier successful count. districtPage then writes a header and
 * legend, and a district block with totals and per-check sparklines built by trendOf and
 * sparkline. After that come one row per clinic, the error notes numbered by Notes, and an
 * explanation of each check. All outside text goes through esc and every count through number, and
 * the CSS from style() is inlined so the page needs no other file.
 */
#include "history/district_page.h"
#include "platform/text/thai_calendar.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace history {

namespace {

// The trend line shows at most this many days, the latest.
constexpr int TrendPoints = 24;

// Outside text as page text: the markup characters escaped, and what an HTML or XML reader
// refuses (control characters, lone surrogates, noncharacters) shown as U+FFFD.
QString esc(const QString& s)
{
    QString out;
    // The spare 16 characters leave room for a few entity escapes before the string has to grow.
    out.reserve(s.size() + 16);
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        const char16_t u = c.unicode();
        // A valid surrogate pair is judged as one code point: U+nFFFE and U+nFFFF in any plane are
        // noncharacters, caught by masking the low 16 bits, and the whole pair becomes one U+FFFD;
        // otherwise both halves are kept and the low half is skipped.
        if (c.isHighSurrogate() && i + 1 < n && s.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, s.at(i + 1));
            if ((code & 0xFFFE) == 0xFFFE) {
                out += QChar(0xFFFD);
            } else {
                out += c;
                out += s.at(i + 1);
            }
            ++i;
            continue;
        }
        switch (u) {
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        case u'"':
            out += u"&quot;"_s;
            break;
        case u'\'':
            out += u"&#39;"_s;
            break;
        case u'\t':
        case u'\n':
            out += c;
            break;
        // A lone CR becomes LF and the CR of a CRLF is dropped, so every line break comes out as a
        // single LF.
        case u'\r':
            if (i + 1 >= n || s.at(i + 1) != u'\n')
                out += u'\n';
            break;
        default:
            // C0 and C1 controls, lone surrogates (pairs were handled above), U+FDD0 to U+FDEF and
            // U+FFFE/U+FFFF are all replaced.
            if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || c.isSurrogate() || (u >= 0xFDD0 && u <= 0xFDEF) || u >= 0xFFFE)
                out += QChar(0xFFFD);
            else
                out += c;
        }
    }
    return out;
}

QString number(long long n)
{
    // Groups from the right on the magnitude: 1234567 gets a comma at 4 and then at 1, giving
    // 1,234,567, and the sign is put back after grouping.
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return n < 0 ? u'-' + digits : digits;
}

QString thaiTime(const QDateTime& t)
{
    // Date and time are shown in the local zone, whatever zone the run time carries.
    const QDateTime local = t.toLocalTime();
    return text::thaiDate(local.date(), true) + u' ' + local.time().toString(QStringLiteral("HH:mm"));
}

// How far a count is from zero, by its order of magnitude: 0, 1-9, 10-99, 100-999, 1,000 and over.
int level(long long rows)
{
    int l = 0;
    // Counts the powers of ten the number reaches, capped at 4: 0 gives 0, 5 gives 1, 150 gives 3
    // (1, 10 and 100 reached), 5000 gives 4; the result picks the lv0 to lv4 shade.
    for (long long bound = 1; l < 4 && rows >= bound; bound *= 10)
        ++l;
    return l;
}

struct Cell {
    const Run* now = nullptr;   // the check in the clinic's latest run
    const Run* before = nullptr;   // the clinic's count of the check before that run
};

struct ClinicRow {
    QString name;
    QDateTime latest;   // invalid: the clinic has no run
    const Run* failure = nullptr;   // its latest run could not count at all (a run without a check)
    QList<Cell> cells;   // one per check
    QDateTime oldestOpen;   // when its longest-waiting open record was first listed; invalid: none
};

struct Point {
    QDate day;
    long long total = 0;
};

struct Change {
    QString kind;   // down, up, same, none
    QString text;
};

Change changeBy(long long d)
{
    if (d < 0)
        return {QStringLiteral("down"), u"▼"_s + number(-d)};
    if (d > 0)
        return {QStringLiteral("up"), u"▲"_s + number(d)};
    return {QStringLiteral("same"), QStringLiteral("±0")};
}

Change changeOf(long long now, const Run* before)
{
    // With no earlier count the cell shows a dash; otherwise the sign of the difference picks the
    // arrow.
    return before ? changeBy(now - before->openCount()) : Change{QStringLiteral("none"), QStringLiteral("–")};
}

QList<ClinicRow> clinicRows(const QList<PageCheck>& checks, const QStringList& clinics, const QList<Run>& runs)
{
    QHash<QString, int> checkAt;
    // Check name to column index, so a run finds its cell without a scan.
    for (int k = 0; k < checks.size(); ++k)
        checkAt.insert(checks[k].name, k);
    QList<ClinicRow> rows;
    QHash<QString, int> clinicAt;
    for (const QString& c : clinics) {
        // A clinic listed twice gets one row, at its first place.
        if (clinicAt.contains(c))
            continue;
        clinicAt.insert(c, int(rows.size()));
        // Each row starts with one empty cell per check and no latest run.
        rows.append({c, {}, nullptr, QList<Cell>(checks.size()), {}});
    }
    QList<QList<const Run*>> own(rows.size());
    // a clinic's runs found by its name, not by comparing every run with every clinic
    for (const Run& r : runs) {
        const auto at = clinicAt.constFind(r.clinic);
        if (at == clinicAt.cend())
            continue;
        own[*at].append(&r);
        ClinicRow& row = rows[*at];
        // latest ends as the newest ranAt among the clinic's runs; a clinic with none keeps it
        // invalid.
        if (!row.latest.isValid() || r.ranAt > row.latest)
            row.latest = r.ranAt;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ClinicRow& row = rows[i];
        for (const Run* r : own[i]) {
            // A run without a check at the clinic's latest time means the whole run failed; it
            // becomes the row's failure and counts in no cell.
            if (r->ranAt == row.latest && r->check.isEmpty()) {
                row.failure = r;
                continue;
            }
            const auto k = checkAt.constFind(r->check);
            // Runs of checks not on the page are ignored.
            if (k == checkAt.cend())
                continue;
            Cell& cell = row.cells[*k];
            // Runs at exactly the latest time fill now, and only fault checks feed the row's
            // oldest open record, the earliest among them; earlier runs that did not fail compete
            // for before, the newest winning.
            if (r->ranAt == row.latest) {
                cell.now = r;
                if (checks[*k].fault && r->oldestOpen.isValid()
                    && (!row.oldestOpen.isValid() || r->oldestOpen < row.oldestOpen))
                    row.oldestOpen = r->oldestOpen;
            } else if (!r->failed() && (!cell.before || r->ranAt > cell.before->ranAt))
                cell.before = r;
        }
    }
    return rows;
}

// The total of the clinics by day, from their counts of one check: each clinic counts with its
// latest count up to that day. The line begins on the first day by which every clinic that has
// counted the check had counted it, so that clinics coming in later do not read as a rise.
QList<Point> trendOf(QList<const Run*> counts)
{
    QSet<QString> counting;
    // Every clinic that has any count of this check, which gates when the line may start.
    for (const Run* r : std::as_const(counts))
        counting.insert(r->clinic);
    // Sorted by time, stably, so within a day a clinic's later count overwrites its earlier one.
    std::stable_sort(counts.begin(), counts.end(), [](const Run* a, const Run* b) { return a->ranAt < b->ranAt; });
    QList<Point> points;
    QHash<QString, int> latest;
    for (qsizetype i = 0; i < counts.size();) {
        const QDate day = counts[i]->ranAt.toLocalTime().date();
        // Takes all consecutive counts on the same local date as one day.
        for (; i < counts.size() && counts[i]->ranAt.toLocalTime().date() == day; ++i)
            latest.insert(counts[i]->clinic, counts[i]->openCount());
        // Example: A counts 5 on day 1 and B counts 7 on day 3; day 1 is skipped with one of two
        // clinics in, and the first point is day 3 with 12.
        if (latest.size() < counting.size())
            continue;
        long long total = 0;
        for (int rows : std::as_const(latest))
            total += rows;
        points.append({day, total});
    }
    // Keeps the latest TrendPoints days, dropping from the front.
    if (points.size() > TrendPoints)
        points.remove(0, points.size() - TrendPoints);
    return points;
}

QString coordinate(double v)
{
    return QString::number(v, 'f', 1);
}

QString sparkline(const QList<Point>& points)
{
    if (points.isEmpty())
        return QStringLiteral("<span class=\"nodata\">–</span>");
    // Drawn in a 48 by 16 box with 2.5 padding: three points sit at x 2.5, 24 and 45.5, and y puts
    // the highest total at 2.5 and the lowest at 13.5, so larger values are higher; one point sits
    // at the centre x and equal totals lie on the middle line, which also avoids dividing by zero.
    constexpr double W = 48, H = 16, Pad = 2.5;
    long long lo = points.first().total, hi = lo;
    QStringList values;
    for (const Point& p : points) {
        lo = std::min(lo, p.total);
        hi = std::max(hi, p.total);
        values << number(p.total);
    }
    const qsizetype n = points.size();
    const auto x = [&](qsizetype i) { return n == 1 ? W / 2 : Pad + double(i) * (W - 2 * Pad) / double(n - 1); };
    const auto y = [&](long long v) {
        return hi == lo ? H / 2 : Pad + double(hi - v) * (H - 2 * Pad) / double(hi - lo);
    };
    QStringList xy;
    for (qsizetype i = 0; i < n; ++i)
        xy << coordinate(x(i)) + u',' + coordinate(y(points[i].total));
    const long long first = points.first().total, last = points.last().total;
    // The end dot's colour compares only the last total with the first, not the days between.
    const QString way = last < first ? QStringLiteral("down")
        : last > first               ? QStringLiteral("up")
                                     : QStringLiteral("same");
    // The label gives the date range and every value, so the title and aria-label carry what the
    // line cannot.
    QString label = text::thaiDate(points.first().day, true);
    if (n > 1)
        label += u" – "_s + text::thaiDate(points.last().day, true);
    label += u": "_s + values.join(QStringLiteral(", "));
    QString svg = u"<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"spark\" viewBox=\"0 0 48 16\" width=\"48\" "_s
                  u"height=\"16\" role=\"img\" aria-label=\""_s
        + esc(label) + u"\"><title>"_s + esc(label) + u"</title>"_s;
    // A polyline needs two points; the circle always marks the latest point.
    if (n > 1)
        svg += u"<polyline points=\""_s + xy.join(u' ') + u"\"/>"_s;
    svg += u"<circle class=\""_s + way + u"\" cx=\""_s + coordinate(x(n - 1)) + u"\" cy=\""_s
        + coordinate(y(points.last().total)) + u"\" r=\"2\"/></svg>"_s;
    return svg;
}

// A cell's shade: a fault check's by its open count, a list's none.
QString shade(const PageCheck& check, long long count)
{
    // A fault check gets the lv class for its count; a list check gets the white list class
    // whatever its count.
    return check.fault ? u" lv"_s + QString::number(level(count)) : u" list"_s;
}

// The number set aside as right, beside the open count.
QString setAside(long long accepted)
{
    // Zero or a negative count shows nothing.
    if (accepted <= 0)
        return {};
    return u"<span class=\"acc\" title=\"ยืนยันว่าถูกต้องแล้ว\">✓"_s + number(accepted) + u"</span>"_s;
}

// Error texts numbered in the order they first show; the same text keeps its number.
class Notes {
public:
    int number(const QString& error)
    {
        // Texts are compared after trimming, and a blank error shares one placeholder text;
        // numbers start at 1, matching the list order, and index_ keeps each text's number.
        const QString text = error.trimmed().isEmpty() ? QStringLiteral("(ไม่มีข้อความแจ้งข้อผิดพลาด)") : error.trimmed();
        const auto at = index_.constFind(text);
        if (at != index_.cend())
            return *at;
        texts_ << text;
        index_.insert(text, int(texts_.size()));
        return int(texts_.size());
    }
    const QStringList& texts() const { return texts_; }

private:
    QStringList texts_;
    QHash<QString, int> index_;
};

QString style()
{
    // A4 landscape with a page counter in the footer; thead repeats on each printed page, rows do
    // not split across pages, and lv0 to lv4 match level().
    return uR"(
@page { size: A4 landscape; margin: 9mm 8mm 11mm;
  @bottom-right { content: "หน้า " counter(page) " / " counter(pages); font-size: 7pt; color: #555; } }
* { box-sizing: border-box; }
html { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { margin: 6mm; color: #111; font-size: 9pt; line-height: 1.3;
  font-family: "Noto Sans Thai", "Noto Sans", "Leelawadee UI", Tahoma, Loma, Garuda, sans-serif; }
h1 { font-size: 15pt; margin: 0 0 1mm; }
h2 { font-size: 11pt; margin: 5mm 0 1.5mm; break-after: avoid; }
p { margin: 0 0 1mm; }
.made { color: #333; }
.legend { margin: 2mm 0; font-size: 8pt; color: #333; }
.legend span { display: inline-block; margin-right: 3mm; white-space: nowrap; }
.legend .chg { display: inline; font-size: inherit; }
.swatch { display: inline-block; width: 3.2mm; height: 3.2mm; border: 0.2mm solid #999;
  vertical-align: -0.5mm; margin-right: 0.8mm; }
table.grid { width: 100%; border-collapse: collapse; table-layout: fixed; font-variant-numeric: tabular-nums; }
col.who { width: 33mm; }
thead { display: table-header-group; }
tr { break-inside: avoid; page-break-inside: avoid; }
th, td { border: 0.25mm solid #b5b5b5; padding: 0.6mm 0.5mm; }
thead th { background: #eef1f5; font-weight: 600; vertical-align: bottom; }
th.corner { text-align: left; padding-left: 1.5mm; }
th.check { font-size: 7.5pt; font-weight: normal; line-height: 1.15; padding: 1mm 0 0.5mm; }
th.check .t { writing-mode: vertical-rl; transform: rotate(180deg); max-height: 40mm; min-height: 24mm;
  display: inline-block; text-align: left; overflow-wrap: anywhere; }
th.check .no { display: block; font-weight: 600; margin-top: 0.6mm; }
tbody th { text-align: left; font-weight: normal; padding-left: 1.5mm; vertical-align: middle; }
tbody th .name { display: block; font-weight: 600; overflow-wrap: anywhere; }
tbody th .when { display: block; font-size: 7pt; color: #555; }
tbody th .when.stale { color: #b45309; font-weight: 600; }
tbody.district th { background: #f6f7f9; font-weight: 600; }
tbody.district tr.trend td { padding: 0.8mm 0.6mm; }
tbody.clinics tr:first-child th, tbody.clinics tr:first-child td { border-top: 0.6mm solid #777; }
td.c { text-align: center; vertical-align: middle; line-height: 1.15; }
td.c b { display: block; font-size: 8.5pt; }
.chg { display: block; font-size: 6.8pt; }
.chg.down { color: #0f6a2c; }
.chg.up { color: #a0101a; font-weight: 600; }
.chg.same, .chg.none { color: #666; }
.lv0 { background: #e7f5e9; }
.lv1 { background: #fff6d6; }
.lv2 { background: #ffe2b8; }
.lv3 { background: #ffc6ab; }
.lv4 { background: #f6a39b; }
.failed { background: repeating-linear-gradient(135deg, #eeeeee 0 1.2mm, #dcdcdc 1.2mm 1.6mm); color: #7a1010; }
td.c.failed { font-size: 7pt; font-weight: 600; }
.notrun { background: #fff; color: #999; }
td.c.list { background: #fff; }
.acc { display: block; font-size: 6.5pt; color: #1d4ed8; }
tbody th .wait { display: block; font-size: 7pt; color: #a0101a; }
td.wide { text-align: left; padding-left: 2mm; font-size: 8pt; }
sup.ref { font-size: 6pt; vertical-align: super; line-height: 0; }
svg.spark { display: block; width: 100%; max-width: 14mm; height: auto; margin: 0 auto; }
svg.spark polyline { fill: none; stroke: #555; stroke-width: 1.1; stroke-linejoin: round; }
svg.spark circle { fill: #666; }
svg.spark circle.down { fill: #15803d; }
svg.spark circle.up { fill: #c62828; }
.nodata { display: block; text-align: center; color: #999; }
section.notes ol { margin: 0; padding-left: 7mm; font-size: 8pt; }
section.notes li { white-space: pre-line; overflow-wrap: anywhere; break-inside: avoid; }
section.explain ol { margin: 0; padding-left: 7mm; display: grid; grid-template-columns: 1fr 1fr;
  column-gap: 12mm; font-size: 8pt; }
section.explain li { break-inside: avoid; margin-bottom: 1.2mm; }
section.explain .t { font-weight: 600; }
section.explain code { font-family: "DejaVu Sans Mono", Consolas, monospace; font-size: 7pt; color: #555; }
section.explain .x { display: block; color: #333; }
@media print { body { margin: 0; font-size: 8pt; } }
)"_s;
}

}   // namespace

QString districtPage(const QString& heading, const QList<PageCheck>& checks, const QStringList& clinics,
                     const QList<Run>& runs, const QDateTime& madeAt)
{
    const QList<ClinicRow> rows = clinicRows(checks, clinics, runs);
    // The newest local day any clinic ran; clinic rows dated before it are marked stale.
    QDate newest;
    for (const ClinicRow& row : rows) {
        if (row.latest.isValid())
            newest = std::max(newest, row.latest.toLocalTime().date());
    }
    Notes notes;

    QString h;
    // A rough guess of about 400 characters per cell, to spare repeated growth of the page text.
    h.reserve(8192 + qsizetype(rows.size() + 2) * checks.size() * 400);
    h += u"<!DOCTYPE html>\n<html lang=\"th\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>"_s + esc(heading)
        + u"</title>\n<style>"_s + style() + u"</style>\n</head>\n<body>\n"_s;

    const QDateTime made = madeAt.toLocalTime();
    h += u"<header>\n<h1>"_s + esc(heading) + u"</h1>\n<p class=\"made\">จัดทำเมื่อวันที่ "_s + text::thaiDate(made.date())
        + u" เวลา "_s + made.time().toString(QStringLiteral("HH:mm")) + u" น. · "_s + number(rows.size())
        + u" หน่วยบริการ · "_s + number(checks.size()) + u" รายการตรวจ</p>\n"_s;
    h += u"<p class=\"how\">ตัวเลขในตารางคือจำนวนรายการที่ยังค้างจากการตรวจครั้งล่าสุดของแต่ละหน่วยบริการ "_s
         u"(วันที่ตรวจและรายการที่ค้างนานที่สุดอยู่ใต้ชื่อหน่วย) ยิ่งน้อยยิ่งดี ✓ คือจำนวนที่ยืนยันว่าถูกต้องแล้ว "_s
         u"ซึ่งไม่นับเป็นรายการค้าง บรรทัดล่างในช่องคือการเปลี่ยนแปลงจากการตรวจครั้งก่อน "_s
         u"ช่องสีขาวคือรายการข้อมูล (ไม่ใช่ข้อผิดพลาด)</p>\n"_s;
    h += u"<p class=\"legend\">"_s
         u"<span><i class=\"swatch lv0\"></i>0</span>"_s
         u"<span><i class=\"swatch lv1\"></i>1–9</span>"_s
         u"<span><i class=\"swatch lv2\"></i>10–99</span>"_s
         u"<span><i class=\"swatch lv3\"></i>100–999</span>"_s
         u"<span><i class=\"swatch lv4\"></i>1,000 ขึ้นไป</span>"_s
         u"<span><i class=\"swatch failed\"></i>ตรวจไม่สำเร็จ (ดูข้อผิดพลาดท้ายตาราง)</span>"_s
         u"<span><b class=\"chg down\">▼</b> ลดลง</span>"_s
         u"<span><b class=\"chg up\">▲</b> เพิ่มขึ้น</span>"_s
         u"<span>±0 เท่าเดิม</span>"_s
         u"<span>– ยังไม่มีผลครั้งก่อน</span>"_s
         u"<span>— ไม่ได้ตรวจในครั้งล่าสุด</span></p>\n</header>\n"_s;

    h += u"<table class=\"grid\">\n<colgroup><col class=\"who\"/>"_s;
    for (qsizetype k = 0; k < checks.size(); ++k)
        h += u"<col/>"_s;
    h += u"</colgroup>\n<thead>\n<tr><th class=\"corner\" scope=\"col\">หน่วยบริการ</th>"_s;
    for (qsizetype k = 0; k < checks.size(); ++k) {
        h += u"<th class=\"check\" scope=\"col\" data-check=\""_s + esc(checks[k].name) + u"\"><span class=\"t\">"_s
            + esc(checks[k].title) + u"</span><span class=\"no\">"_s + number(k + 1) + u"</span></th>"_s;
    }
    h += u"</tr>\n</thead>\n"_s;

    // The clinics together: the total of their latest counts and the trend of each check.
    h += u"<tbody class=\"district\">\n"_s;
    // The total row is shown only with two or more clinics.
    if (rows.size() > 1) {
        h += u"<tr class=\"total\"><th scope=\"row\">รวมทุกหน่วย</th>"_s;
        for (qsizetype k = 0; k < checks.size(); ++k) {
            long long total = 0, change = 0, accepted = 0;
            int counted = 0, compared = 0;
            for (const ClinicRow& row : rows) {
                const Cell& cell = row.cells[k];
                // Clinics whose latest run failed, that did not run the check, or whose count
                // failed are left out of the total and of counted.
                if (row.failure || !cell.now || cell.now->failed())
                    continue;
                total += cell.now->openCount();
                accepted += std::max(cell.now->accepted, 0);
                ++counted;
                // The change sums only over clinics that also have an earlier count, so a clinic
                // counting for the first time does not read as a rise; with no such clinic the
                // cell shows a dash.
                if (cell.before) {
                    change += cell.now->openCount() - cell.before->openCount();
                    ++compared;
                }
            }
            h += u"<td class=\"c"_s;
            // No clinic counted this check: a dash cell with no shade.
            if (counted == 0) {
                h += u" notrun\" data-check=\""_s + esc(checks[k].name) + u"\">—</td>"_s;
                continue;
            }
            const Change shown = compared ? changeBy(change) : Change{QStringLiteral("none"), QStringLiteral("–")};
            h += shade(checks[k], total) + u"\" data-check=\""_s + esc(checks[k].name) + u"\" title=\""_s
                + esc(checks[k].title) + u": "_s + number(total) + u" จาก "_s + number(counted) + u" หน่วยบริการ\"><b>"_s
                + number(total) + u"</b>"_s + setAside(accepted) + u"<span class=\"chg "_s + shown.kind + u"\">"_s
                + shown.text + u"</span></td>"_s;
        }
        h += u"</tr>\n"_s;
    }
    h += u"<tr class=\"trend\"><th scope=\"row\">"_s + (rows.size() > 1 ? u"แนวโน้มรวม"_s : u"แนวโน้ม"_s) + u"</th>"_s;
    // Every successful run of a page clinic goes into the trend, not only the latest; trendOf
    // keeps each clinic's latest count per day.
    QHash<QString, QList<const Run*>> counts;   // by check, of the clinics on the page
    const QSet<QString> wanted(clinics.cbegin(), clinics.cend());
    for (const Run& r : runs) {
        if (!r.failed() && wanted.contains(r.clinic))
            counts[r.check].append(&r);
    }
    for (const PageCheck& check : checks)
        h += u"<td data-check=\""_s + esc(check.name) + u"\">"_s + sparkline(trendOf(counts.value(check.name)))
            + u"</td>"_s;
    h += u"</tr>\n</tbody>\n<tbody class=\"clinics\">\n"_s;

    const QString span = QString::number(checks.size());
    for (const ClinicRow& row : rows) {
        h += u"<tr><th scope=\"row\"><span class=\"name\">"_s + esc(row.name) + u"</span>"_s;
        if (!row.latest.isValid()) {
            h += u"</th><td class=\"wide notrun\" colspan=\""_s + span + u"\">ยังไม่มีผลการตรวจ</td></tr>\n"_s;
            continue;
        }
        // Stale when the clinic's latest run falls on an earlier local day than the newest run of
        // any clinic.
        const bool stale = row.latest.toLocalTime().date() < newest;
        h += u"<span class=\"when"_s + (stale ? u" stale"_s : QString()) + u"\">"_s + thaiTime(row.latest)
            + u"</span>"_s;
        // Days from the oldest open record to the latest run, by local date, held at 0 when the
        // record's date lies after the run.
        if (row.oldestOpen.isValid())
            h += u"<span class=\"wait\">ค้างนานสุด "_s
                + number(
                     std::max<qint64>(0, row.oldestOpen.toLocalTime().date().daysTo(row.latest.toLocalTime().date())))
                + u" วัน</span>"_s;
        h += u"</th>"_s;
        // A failed whole run gives one wide cell with its error instead of per-check cells, and it
        // adds no note.
        if (row.failure) {
            h += u"<td class=\"wide failed\" colspan=\""_s + span + u"\">ตรวจไม่ได้: "_s
                + esc(row.failure->error.trimmed()) + u"</td></tr>\n"_s;
            continue;
        }
        for (qsizetype k = 0; k < checks.size(); ++k) {
            const Cell& cell = row.cells[k];
            const QString name = esc(checks[k].name);
            if (!cell.now) {
                h += u"<td class=\"c notrun\" data-check=\""_s + name + u"\" title=\""_s + esc(row.name) + u" · "_s
                    + esc(checks[k].title) + u": ไม่ได้ตรวจในครั้งล่าสุด\">—</td>"_s;
                continue;
            }
            // A failed check shows a note number shared by every cell with the same trimmed error.
            if (cell.now->failed()) {
                const int note = notes.number(cell.now->error);
                h += u"<td class=\"c failed\" data-check=\""_s + name + u"\" title=\""_s + esc(cell.now->error)
                    + u"\">ผิดพลาด<sup class=\"ref\">"_s + QString::number(note) + u"</sup></td>"_s;
                continue;
            }
            const long long now = cell.now->openCount();
            const Change c = changeOf(now, cell.before);
            QString title = esc(row.name) + u" · "_s + esc(checks[k].title) + u": "_s + number(now);
            if (cell.now->accepted > 0)
                title += u" (ยืนยันว่าถูกต้องแล้ว "_s + number(cell.now->accepted) + u')';
            if (cell.before)
                title += u" (ครั้งก่อน "_s + number(cell.before->openCount()) + u" เมื่อ "_s + thaiTime(cell.before->ranAt)
                    + u')';
            h += u"<td class=\"c"_s + shade(checks[k], now) + u"\" data-check=\""_s + name + u"\" title=\""_s + title
                + u"\"><b>"_s + number(now) + u"</b>"_s + setAside(cell.now->accepted) + u"<span class=\"chg "_s
                + c.kind + u"\">"_s + c.text + u"</span></td>"_s;
        }
        h += u"</tr>\n"_s;
    }
    // With no clinics the message spans the check columns plus the name column.
    if (rows.isEmpty())
        h += u"<tr><td class=\"wide notrun\" colspan=\""_s + QString::number(checks.size() + 1)
            + u"\">ไม่มีหน่วยบริการ</td></tr>\n"_s;
    h += u"</tbody>\n</table>\n"_s;

    // The notes list appears only when some cell failed, in the order of their superscript
    // numbers.
    if (!notes.texts().isEmpty()) {
        h += u"<section class=\"notes\">\n<h2>ข้อผิดพลาด</h2>\n<ol>\n"_s;
        for (const QString& text : notes.texts())
            h += u"<li>"_s + esc(text) + u"</li>\n"_s;
        h += u"</ol>\n</section>\n"_s;
    }
    // Every check is explained in column order, with its name shown as code.
    h += u"<section class=\"explain\">\n<h2>คำอธิบายการตรวจ</h2>\n<ol>\n"_s;
    for (const PageCheck& check : checks) {
        h += u"<li><span class=\"t\">"_s + esc(check.title) + u"</span> <code>"_s + esc(check.name)
            + u"</code><span class=\"x\">"_s + esc(check.explanation) + u"</span></li>\n"_s;
    }
    h += u"</ol>\n</section>\n</body>\n</html>\n"_s;
    return h;
}

}   // namespace history
