/*
 * Makes each report window class constructible by name: `add` pairs a class-name string with a
 * factory that builds that class on a given connection, and `registerWindows` makes one such
 * registration per window with shell::registerForm.
 */
#include "app/windows.h"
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
#include "overview/overview_u.h"
#include "shell/form_registry.h"

namespace app {

namespace {

// The name string and the type are given separately, so each call must spell the name exactly as
// the opener will ask for it. The factory builds a new T on whatever connection it is handed.
template <class T> void add(const char* className)
{
    shell::registerForm(QString::fromLatin1(className), [](db::Connection& c) { return new T(c); });
}

}   // namespace

// Runs once at start-up, and must run before the main window opens its first child.
void registerWindows()
{
    add<Tperson_f>("Tperson_f");
    add<Tprovider_f>("Tprovider_f");
    add<Tdeath_f>("Tdeath_f");
    add<Tservicedeath_f>("Tservicedeath_f");
    add<Tmarry_person>("Tmarry_person");
    add<Tpersonpname_f>("Tpersonpname_f");
    add<Tlabornotmap_f>("Tlabornotmap_f");
    add<Topdaudit_f>("Topdaudit_f");
    add<Tdental02age_f>("Tdental02age_f");
    add<Tdentalage35_f>("Tdentalage35_f");
    add<Tdentalage612_f>("Tdentalage612_f");
    add<Tdentalagep1_f>("Tdentalagep1_f");
    add<Toverview_f>("Toverview_f");
}

}   // namespace app
