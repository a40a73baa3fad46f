#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"

namespace db {
class Connection;
}
namespace panes {
class ReportPane;
}

// No close handler: closing minimises it and it keeps the rows it read.
class Tlabornotmap_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tlabornotmap_f(db::Connection& connection, QWidget* parent = nullptr);

protected:
    void FormShow() override;

private:
    panes::ReportPane* pane_;
};
