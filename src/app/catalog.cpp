/*
 * allReports gathers one grid::ReportDef from each check, dental and audit module into one list,
 * in a fixed order. findReport searches a list built that way by cliName.
 */
#include "app/catalog.h"
#include "audit/opd_audit.h"
#include "checks/death_u.h"
#include "checks/labornotmap_u.h"
#include "checks/maary_u.h"
#include "checks/person_u.h"
#include "checks/personpname_u.h"
#include "checks/provider_u.h"
#include "checks/servicedeath_u.h"
#include "dental/dentalage02_u.h"
#include "dental/dentalage35_u.h"
#include "dental/dentalage60push_u.h"
#include "dental/dentalage612_u.h"

namespace app {

QList<grid::ReportDef> allReports()
{
    return {
        person_u::population(),
        person_u::invalidCid(),
        personpname_u::personMismatch(),
        personpname_u::patientMismatch(),
        maary_u::monkStatus(),
        provider_u::providers(),
        death_u::deathsLiving(),
        servicedeath_u::servicesAfterDeath(),
        labornotmap_u::undelivered(),
        dentalage02_u::coverage(),
        dentalage35_u::coverage(),
        dentalage612_u::coverage(),
        dentalage60push_u::coverage(),
        opd_audit::formA1(),
        opd_audit::formIcd(),
    };
}

// The list is scanned from the front, so the first entry wins when two share a cliName. The
// returned pointer points into reports and is valid only while that list lives; null means no
// entry matched.
const grid::ReportDef* findReport(const QList<grid::ReportDef>& reports, const QString& cliName)
{
    for (const auto& r : reports)
        if (r.cliName == cliName)
            return &r;
    return nullptr;
}

}   // namespace app
