/*
 * Defines the monk-status report in code, with its statement file, read-only columns and two
 * lookups. It also defines a window that shows this report in one grid, read when the window is
 * shown and freed when closed.
 */
#include "checks/maary_u.h"
#include "checks/sex_lookup.h"
#include "panes/report_pane.h"
#include "platform/grid/data_grid.h"
#include <QVBoxLayout>

namespace maary_u {

// The definition names the query "marry" and its statement file; the sex and marital status
// columns show names from lookups instead of raw codes.
report::ReportDef monkStatus()
{
    report::ReportDef r;
    r.cliName = QStringLiteral("monk-status");
    r.title = QStringLiteral("คำนำหน้าพระ แต่สถานะสภาพ ไม่ใช่ สมณะ");
    r.queryName = QStringLiteral("marry");
    r.statement = QStringLiteral("maary_u_marry.sql");
    // The sex column is 124 wide, and the user may not move it.
    table::ColumnDef sex = table::lookupColumn(QStringLiteral("เพศ"), "sex", checks::sexLookup(), 124);
    sex.movable = false;
    r.columns = table::readOnlyColumns({
        table::column(QStringLiteral("เลขบัตรประจำตัว"), "cid"),
        table::column(QStringLiteral("คำนำหน้า"), "pname"),
        table::column(QStringLiteral("ชื่อ"), "fname"),
        table::column(QStringLiteral("สกุล"), "lname"),
        sex,
        table::lookupColumn(QStringLiteral("สถานภาพ"), "marrystatus",
                            {QStringLiteral("marrystatus"), QStringLiteral("code"), QStringLiteral("name")}, 168),
    });
    // in the order FormShow reads them
    r.lookups = {
        {QStringLiteral("marrystatus"), QStringLiteral("maary_u_marrystatus.sql")},
        checks::sexQuery(),
    };
    return r;
}

}   // namespace maary_u

Tmarry_person::Tmarry_person(db::Connection& connection, QWidget* parent) : widgets::Form(parent)
{
    setObjectName(QStringLiteral("marry_person"));
    setWindowTitle(QStringLiteral("คำนำหน้าพระ แต่สถานะสภาพ ไม่ใช่ สมณะ"));
    setWindowFont(QStringLiteral("Tahoma"), 11);

    // The window caption repeats the definition's title as a second literal, so the two texts must
    // be changed together.
    pane_ = new report::ReportPane(maary_u::monkStatus(), QStringLiteral("cxGrid1"), connection, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pane_->grid());
}

void Tmarry_person::FormShow()
{
    pane_->open();
}

void Tmarry_person::FormClose(CloseAction& action)
{
    // Closing frees the window instead of only hiding it.
    action = CloseAction::Free;
}
