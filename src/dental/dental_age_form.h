#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"
#include <QString>

namespace db {
class Connection;
}
namespace panes {
class ReportPane;
}

namespace dental {

// What sets one dental coverage window apart from its siblings: its check (whose report gives
// the caption and the columns), its caption bar and its font.
struct Member {
    QString check;
    QString header;   // caption bar
    QString fontFamily;
    int fontPixelSize = 11;
};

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
    panes::ReportPane* pane_;
};

}   // namespace dental
