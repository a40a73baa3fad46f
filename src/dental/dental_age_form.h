#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"
#include <QString>

namespace db {
class Connection;
}
namespace report {
class ReportPane;
}

namespace dental {

// What sets one dental coverage window apart from its siblings. The windows share their
// layout, their columns and their services; members differ in texts, statement, widths and font.
struct Member {
    QString cliName;
    QString caption;   // window caption
    QString header;   // caption bar
    QString queryName;
    QString statement;   // resource name of the statement text
    QString ageCaption;
    int ageWidth = -1;   // -1: the grid's default
    int oralWidth = -1;
    int brushingWidth = -1;
    int fluorideWidth = -1;
    QString fontFamily;
    int fontPixelSize = 11;
};

// The grid of a member, as the window and the command line use it.
report::ReportDef reportDef(const Member& member);

// A caption bar over a grid of one query, read once at the first showing. No close handler:
// closing minimises the window and keeps its rows.
class DentalAgeForm : public widgets::Form {
    Q_OBJECT
public:
    DentalAgeForm(const Member& member, db::Connection& connection, QWidget* parent = nullptr);
    ~DentalAgeForm() override;

    const Member& member() const { return member_; }

protected:
    void FormShow() override;

private:
    const Member& member_;
    report::ReportPane* pane_;
};

}   // namespace dental
