/*
 * Joins the built-in window classes with a catalogue of checks to build the ribbon's layout.
 * builtIn lists bindings that tie named window classes to their checks, ribbon places and
 * factories. layout keeps those whose checks the catalogue holds and gives every other catalogue
 * check a plain Tcheck_f window built from its report and explanation. It then sorts all windows
 * by tab and order, and the Layout lookups find a window by class name or by one of its checks.
 */
#include "checks/window_table.h"
#include "audit/opd_audit.h"
#include "catalog/check_files.h"
#include "checks/check_u.h"
#include "checks/death_u.h"
#include "checks/labornotmap_u.h"
#include "checks/marry_person_u.h"
#include "checks/person_u.h"
#include "checks/personpname_u.h"
#include "checks/provider_u.h"
#include "checks/servicedeath_u.h"
#include "dental/dental02age_u.h"
#include "dental/dentalage35_u.h"
#include "dental/dentalage612_u.h"
#include "dental/dentalagep1_u.h"
#include <algorithm>

namespace window_table {

namespace {

using Size = catalog::ButtonSize;

// Names are converted as Latin-1 and captions as UTF-8, since only captions carry Thai text; the
// factory lambda returns a new T on whatever connection it is called with.
template <class T>
Binding bind(const char* className, QStringList checks, const char* tab, int order, const char* group,
             const char* groupCaption, const char* button, Size size, const char* caption)
{
    return {QString::fromLatin1(className),
            std::move(checks),
            {QString::fromLatin1(tab), order, QString::fromLatin1(group), QString::fromUtf8(groupCaption),
             QString::fromLatin1(button), QString::fromUtf8(caption), size},
            [](db::Connection& c) { return new T(c); }};
}

}   // namespace

// Order numbers count within each tab; layout sorts on tab and order, so this list's own order
// only settles ties.
QList<Binding> builtIn()
{
    // the blanks in the large buttons' captions widen them
    return {
        bind<Tperson_f>("Tperson_f", {"population", "invalid-cid"}, "dxRibbon1Tab1", 1, "dxBarManager1Bar1", "person",
                        "dxBarButton1", Size::Small, "ข้อมูลประชากร"),
        bind<Tprovider_f>("Tprovider_f", {"providers"}, "dxRibbon1Tab1", 2, "dxBarManager1Bar3", "provider",
                          "dxBarButton3", Size::Small, "ข้อมูลแพทย์/พยาบาล"),
        bind<Tdeath_f>("Tdeath_f", {"deaths-living"}, "dxRibbon1Tab1", 3, "dxBarManager1Bar4", "death", "dxBarButton4",
                       Size::Small, "ทะเบียนผู้เสียชีวิต"),
        bind<Tservicedeath_f>("Tservicedeath_f", {"services-after-death"}, "dxRibbon1Tab1", 4, "dxBarManager1Bar5",
                              "Service Death", "dxBarButton5", Size::Small, "ให้บริการคนตาย"),
        bind<Tmarry_person>("Tmarry_person", {"monk-status"}, "dxRibbon1Tab1", 5, "dxBarManager1Bar6", "Marry status",
                            "dxBarButton6", Size::Small, "สถานภาพพระ"),
        bind<Tpersonpname_f>("Tpersonpname_f", {"title-sex-person", "title-sex-patient"}, "dxRibbon1Tab1", 6,
                             "dxBarManager1Bar11", "pname( person )", "dxBarButton8", Size::Small, "คำนำหน้าไม่ตรงกับเพศ"),
        bind<Tdental02age_f>("Tdental02age_f", {"dental-0-2"}, "dxRibbon1Tab3", 1, "dxBarManager1Bar8", "",
                             "dxBarLargeButton2", Size::Large, "   0-2 ปี            "),
        bind<Tdentalage35_f>("Tdentalage35_f", {"dental-3-5"}, "dxRibbon1Tab3", 2, "dxBarManager1Bar9", "",
                             "dxBarLargeButton3", Size::Large, "    3-5 ปี              "),
        bind<Tdentalage612_f>("Tdentalage612_f", {"dental-6-12"}, "dxRibbon1Tab3", 3, "dxBarManager1Bar10", "",
                              "dxBarLargeButton4", Size::Large, "  6-12 ปี                 "),
        bind<Tdentalagep1_f>("Tdentalagep1_f", {"dental-grade1"}, "dxRibbon1Tab3", 4, "dxBarManager1Bar7", "",
                             "dxBarLargeButton6", Size::Large, "    เด็ก ป.1                       "),
        bind<Tlabornotmap_f>("Tlabornotmap_f", {"undelivered"}, "dxRibbon1Tab4", 1, "dxBarManager1Bar12", "",
                             "dxBarButton9", Size::Small, "คลอดแต่ยังไม่จำหน่าย"),
        bind<Topdaudit_f>("Topdaudit_f", {"audit-a1", "audit-icd"}, "dxRibbon1Tab5", 1, "dxBarManager1Bar13", "",
                          "dxBarButton11", Size::Small, "OPD Card "),
    };
}

QString plainClassName(const QString& check)
{
    // The prefix keeps plain windows apart from the named classes, and the check name sets each
    // plain window apart from the others in a layout.
    return QStringLiteral("Tcheck_f:") + check;
}

const Binding* Layout::find(const QString& className) const
{
    // The first binding with exactly this class name; the comparison is case-sensitive.
    for (const Binding& b : windows)
        if (b.className == className)
            return &b;
    return nullptr;
}

const Binding* Layout::windowOf(const QString& check) const
{
    // Check names compare case-insensitively, and the first window in the list that names the
    // check wins.
    for (const Binding& b : windows)
        for (const QString& c : b.checks)
            if (c.compare(check, Qt::CaseInsensitive) == 0)
                return &b;
    return nullptr;
}

QString Layout::tabCaption(const QString& tabName) const
{
    // Empty when no tab has this name.
    for (const catalog::RibbonTab& t : tabs)
        if (t.name == tabName)
            return t.caption;
    return QString();
}

Layout layout(const catalog::Catalog& checks, const QList<Binding>& bindings)
{
    // A catalogue holding only a copy of the tabs, so tabFor can add the tabs plain windows ask
    // for without touching the catalogue passed in.
    catalog::Catalog tabs;   // the catalogue's tabs, and those the plain windows add
    tabs.tabs = checks.tabs;
    Layout out;
    // A binding with no checks is always kept; one with checks stays when any one of them is in
    // the catalogue, even if the others are not.
    for (const Binding& b : bindings)
        if (b.checks.isEmpty()
            || std::any_of(b.checks.cbegin(), b.checks.cend(), [&](const QString& c) { return checks.find(c); }))
            out.windows << b;
    for (const catalog::Check& c : checks.checks) {
        // Bindings are already in out.windows, so a check they name gets no plain window; a check
        // name that repeats in the catalogue is skipped too, since its first plain window already
        // names it.
        if (out.windowOf(c.name))
            continue;
        catalog::RibbonPlace place = c.place;
        // A check whose place names no tab goes to the tab for its tabCaption, or to the default
        // file tab when that caption is empty.
        if (place.tab.isEmpty())
            place.tab = tabs.tabFor(c.tabCaption.isEmpty() ? catalog::defaultFileTab() : c.tabCaption);
        out.windows << Binding{plainClassName(c.name),
                               {c.name},
                               place,
                               [def = c.report, explanation = c.explanation](db::Connection& connection) {
                                   return new Tcheck_f(connection, def, explanation);
                               }};
    }
    out.tabs = tabs.tabs;
    // A window whose tab is not in the list sorts after every listed tab.
    const auto tabIndex = [&out](const QString& name) {
        for (int i = 0; i < out.tabs.size(); ++i)
            if (out.tabs[i].name == name)
                return i;
        return int(out.tabs.size());
    };
    // stable_sort keeps the binding-then-catalogue order for windows with equal tab and order.
    std::stable_sort(out.windows.begin(), out.windows.end(), [&](const Binding& a, const Binding& b) {
        return std::pair(tabIndex(a.place.tab), a.place.order) < std::pair(tabIndex(b.place.tab), b.place.order);
    });
    return out;
}

}   // namespace window_table
