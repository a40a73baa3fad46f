/*
 * Builds the two filter editors that a column header opens. openFilter shows a pop-up list under
 * the header section: four fixed command rows, then one checkable row for each distinct value the
 * grid reports for the column. Checking or unchecking a value changes the grid's value filter at
 * once, while clicking a command row closes the pop-up and asks the grid for the matching filter.
 * openCustomFilter runs a modal dialog with two operator-and-value rows and an and/or choice,
 * prefilled from the current filter, and on OK hands the grid a custom filter built from what was
 * typed. kOps gives the operator captions, in the order both operator boxes list them.
 */
#include "platform/grid/data_grid_p.h"
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace grid {

using namespace table;

using namespace detail;
using namespace table::detail;

namespace {

class FilterPopup : public QFrame {
public:
    // Qt::Popup closes the window when the user clicks outside it, and WA_DeleteOnClose frees it
    // then, so openFilter keeps no pointer to it.
    FilterPopup(DataGrid* grid, int column) : QFrame(nullptr, Qt::Popup), grid_(grid), column_(column)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        setObjectName(QStringLiteral("filterList"));
        list_ = new QListWidget(this);
        list_->setUniformItemSizes(true);
        layout->addWidget(list_);

        // Rows 0 to 3 are the fixed commands handled in clicked; value rows start at index 4, the
        // offset applyChecks relies on.
        for (const QString& s : {QStringLiteral("(ทั้งหมด)"), QStringLiteral("(กำหนดเอง...)"), QStringLiteral("(ค่าว่าง)"),
                                 QStringLiteral("(ไม่ใช่ค่าว่าง)")})
            list_->addItem(s);
        const std::optional<ColumnFilter> current = grid->filter(column);
        const bool byValues = current && current->kind == ColumnFilter::Kind::Values;
        const QVariantList values = grid->filterValues(column);
        // values_ keeps the same order as the value rows, so list row i maps to values_[i - 4].
        values_ = values;
        for (const QVariant& v : values) {
            auto* item = new QListWidgetItem(valueText(v), list_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // A value starts checked only when the current filter is a Values filter whose
            // prepared key set holds that value's key; under any other filter every value starts
            // unchecked.
            item->setCheckState(byValues && current->valueKeys.contains(valueKey(v)) ? Qt::Checked : Qt::Unchecked);
        }
        QObject::connect(list_, &QListWidget::itemPressed, this,
                         [this](QListWidgetItem* item) { pressedState_ = item->checkState(); });
        QObject::connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { clicked(item); });
        // Every check change, including the toggle made in clicked, reapplies the whole set of
        // checked values.
        QObject::connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { applyChecks(); });
    }

private:
    void clicked(QListWidgetItem* item)
    {
        const int row = list_->row(item);
        // The grid and column are copied to locals because close deletes this pop-up, after which
        // its members must not be read.
        QPointer<DataGrid> grid = grid_;
        const int col = column_;
        switch (row) {
        case 0:
            close();
            grid->clearFilter(col);
            return;
        case 1:
            close();
            grid->showCustomFilter(col);
            return;
        case 2:
            close();
            grid->setBlanksFilter(col, true);
            return;
        case 3:
            close();
            grid->setBlanksFilter(col, false);
            return;
        default:
            // A click on the text toggles as a click on the box does.
            if (item->checkState() == pressedState_)
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    }
    void applyChecks()
    {
        QVariantList accepted;
        for (int i = 4; i < list_->count(); ++i)
            if (list_->item(i)->checkState() == Qt::Checked)
                accepted.append(values_[i - 4]);
        // Unchecking the last value clears the column's filter instead of filtering down to no
        // rows.
        if (accepted.isEmpty())
            grid_->clearFilter(column_);
        else
            grid_->setValueFilter(column_, accepted);
    }

    QPointer<DataGrid> grid_;
    int column_;
    QListWidget* list_;
    QVariantList values_;
    Qt::CheckState pressedState_ = Qt::Unchecked;
};

struct OpName {
    FilterOp op;
    const char16_t* text;
};
// Each operator box lists these in this order and stores the op as item data, which
// openCustomFilter reads back with findData and currentData.
const OpName kOps[] = {
    {FilterOp::Equals, u"เท่ากับ"},   {FilterOp::NotEquals, u"ไม่เท่ากับ"}, {FilterOp::Less, u"น้อยกว่า"},
    {FilterOp::Greater, u"มากกว่า"}, {FilterOp::Contains, u"มีคำว่า"},    {FilterOp::BeginsWith, u"ขึ้นต้นด้วย"},
};

}   // namespace

void DataGrid::Impl::openFilter(int col)
{
    if (!validColumn(col))
        return;
    auto* popup = new FilterPopup(q, col);
    popup->setFont(view->font());   // a pop-up is a window of its own: it takes no font by itself
    const int x = header->sectionViewportPosition(col);
    // The pop-up opens in global coordinates just under the section's left edge.
    QPoint at = header->viewport()->mapToGlobal(QPoint(x, header->height()));
    // At least 220 pixels wide so that a narrow column still gets a usable list.
    popup->resize(std::max(header->sectionSize(col), 220), 300);
    if (QScreen* s = q->screen()) {
        const QRect avail = s->availableGeometry();
        // Pulled left and up when needed, so the whole pop-up stays inside the screen's available
        // area.
        at.setX(std::min(at.x(), avail.right() - popup->width()));
        at.setY(std::min(at.y(), avail.bottom() - popup->height()));
    }
    popup->move(at);
    popup->show();
}

void DataGrid::Impl::openCustomFilter(int col)
{
    // The dialog lives on the stack and exec blocks, so every widget parented to it is deleted
    // when this method returns.
    QDialog dlg(q);
    dlg.setWindowTitle(QStringLiteral("กำหนดตัวกรอง"));
    dlg.setFont(view->font());
    dlg.setMinimumWidth(view->fontMetrics().averageCharWidth() * 60);
    auto* layout = new QGridLayout(&dlg);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(10);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setColumnStretch(1, 1);
    // captions and values come from the statement's file and the server: shown as written
    auto* where = new QLabel(QStringLiteral("แสดงแถวที่ ") + caption(col), &dlg);
    where->setTextFormat(Qt::PlainText);
    layout->addWidget(where, 0, 0, 1, 2);
    const QVariantList values = q->filterValues(col);
    const bool filtered = sorted->filters().contains(col);
    ColumnFilter current = sorted->filters().value(col);
    // a single value picked from the list reads as "equals" that value
    if (filtered && current.kind == ColumnFilter::Kind::Values && current.values.size() == 1) {
        // Only the local copy becomes Custom; the grid's filter changes only through
        // setCustomFilter after OK.
        current.kind = ColumnFilter::Kind::Custom;
        current.first = FilterCondition{FilterOp::Equals, current.values.constFirst()};
    }
    const bool hasCustom = filtered && current.kind == ColumnFilter::Kind::Custom;
    if (filtered && !hasCustom) {   // a filter the two rows cannot show: its text at least
        auto* now = new QLabel(current.describe(caption(col)), &dlg);
        now->setObjectName(QStringLiteral("currentFilter"));
        now->setTextFormat(Qt::PlainText);
        now->setWordWrap(true);
        // The description sits in grid row 5, below the buttons in row 4.
        layout->addWidget(now, 5, 0, 1, 2);
    }

    auto makeRow = [&](int row, bool optional, const std::optional<FilterCondition>& cond) {
        auto* op = new QComboBox(&dlg);
        if (optional)
            op->addItem(QString(), -1);
        for (const auto& o : kOps)
            op->addItem(QString::fromUtf16(o.text), int(o.op));
        auto* value = new QComboBox(&dlg);
        value->setEditable(true);
        // the values are offered in a list as the user types; what was typed is what filters
        value->setInsertPolicy(QComboBox::NoInsert);
        value->completer()->setCompletionMode(QCompleter::PopupCompletion);
        value->completer()->setCaseSensitivity(Qt::CaseSensitive);
        value->setMinimumContentsLength(16);
        // At most 2000 values are offered in each value box.
        for (int i = 0; i < values.size() && i < 2000; ++i)
            value->addItem(valueText(values[i]));
        // Starts empty, so no value is picked unless cond supplies one.
        value->setCurrentText(QString());
        if (cond) {
            op->setCurrentIndex(op->findData(int(cond->op)));
            value->setCurrentText(valueText(cond->value));
        }
        layout->addWidget(op, row, 0);
        layout->addWidget(value, row, 1);
        return std::make_pair(op, value);
    };
    const auto first = makeRow(1, false, hasCustom ? std::optional<FilterCondition>(current.first) : std::nullopt);
    auto* andButton = new QRadioButton(QStringLiteral("และ"), &dlg);
    auto* orButton = new QRadioButton(QStringLiteral("หรือ"), &dlg);
    (hasCustom && current.orJoin ? orButton : andButton)->setChecked(true);
    auto* joins = new QHBoxLayout;
    joins->addWidget(andButton);
    joins->addWidget(orButton);
    joins->addStretch();
    layout->addLayout(joins, 2, 0, 1, 2);
    const auto second = makeRow(3, true, hasCustom ? current.second : std::nullopt);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ตกลง"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ยกเลิก"));
    layout->addWidget(buttons, 4, 0, 1, 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The value is kept as the typed string; conditionHolds reads it as each cell's kind when
    // filtering.
    const FilterCondition a{FilterOp(first.first->currentData().toInt()), first.second->currentText()};
    std::optional<FilterCondition> b;
    // Data of -1 is the blank entry, which means no second condition.
    if (second.first->currentData().toInt() >= 0)
        b = FilterCondition{FilterOp(second.first->currentData().toInt()), second.second->currentText()};
    q->setCustomFilter(col, a, b, orButton->isChecked());
}

}   // namespace grid
