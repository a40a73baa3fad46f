/*
 * Builds a data grid's right-click menu and carries out its commands: copying, exporting in each
 * offered format, printing through the preview, and an optional command on the current row's
 * value. provideGridMenu registers fillMenu with a holder, and fillMenu then runs each time a
 * grid's menu is filled. The actions hold the grid through a QPointer because the save dialog and
 * the preview run their own event loops, during which the grid's window may close. So the grid is
 * checked again before anything is written or announced.
 */
#include "platform/gridtools/grid_menu.h"
#include "platform/export/formats.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/held_service.h"
#include "platform/gridtools/exported.h"
#include "platform/preview/print_preview.h"
#include "platform/print/grid_printer.h"
#include "platform/widgets/error_box.h"
#include <QDate>
#include <QMenu>
#include <QPointer>
#include <QTreeView>
#include <algorithm>

namespace gridtools {

namespace {

// The caption of the window the grid sits in, fit for a file name.
QString windowCaption(const QWidget* w)
{
    // Walks up from the widget, itself included, to the first one whose title is not blank, and
    // makes that title fit for a file name.
    for (; w; w = w->parentWidget())
        if (!w->windowTitle().trimmed().isEmpty())
            return print::fileNameOf(w->windowTitle());
    return QStringLiteral("ตาราง");
}

void exportAsked(const QPointer<grid::DataGrid>& grid, const output::Format& format)
{
    // The grid is used unchecked here because the action is connected with the grid as context,
    // and Qt drops that connection once the grid is destroyed.
    QWidget* view = grid->view();
    const QString suffix = format.suffixes.constFirst();
    // The proposed name is the caption, a space, today's date in ISO form, a dot and the format's
    // first suffix, so every offered format needs at least one suffix for constFirst.
    const QString name =
        windowCaption(view) + QLatin1Char(' ') + QDate::currentDate().toString(Qt::ISODate) + QLatin1Char('.') + suffix;
    const QString path = askSavePath(view, format.dialogTitle, name, suffix, format.filter);
    if (path.isEmpty() || !grid)   // the dialog's event loop may have closed the window
        return;
    // The export is announced only when guarded returns true.
    if (widgets::guarded([&] { writeExport(path, [&] { exportTo(*grid, path); }); }, view))
        announceExport(grid, path);
}

// The print preview; a PDF it wrote to a file is announced as an export is.
void printAsked(const QPointer<grid::DataGrid>& grid)
{
    QString written;
    // The grid is checked after the modal preview returns. A print to a queue leaves `written`
    // empty and announces nothing.
    if (widgets::guarded([&] { written = preview::previewGrid(grid, grid->view()); }, grid->view()) && grid
        && !written.isEmpty())
        announceExport(grid, written);
}

// The first value of `fields` the current data row holds; empty on a group row or without one.
QString rowValue(const grid::DataGrid& grid, const QStringList& fields)
{
    const QModelIndex at = grid.view()->currentIndex();
    // A row with children in column 0 is a group row and holds no field values.
    if (!at.isValid() || grid.view()->model()->hasChildren(at.siblingAtColumn(0)))
        return {};
    // The order of `fields` decides: with fields {"a", "b"} and an empty "a" cell, the "b" cell's
    // value is returned.
    for (const QString& field : fields)
        for (int c = 0; c < grid.columns().size(); ++c)
            if (grid.columns()[c].field.compare(field, Qt::CaseInsensitive) == 0) {
                const QString value = at.siblingAtColumn(c).data().toString().trimmed();
                if (!value.isEmpty())
                    return value;
            }
    return {};
}

void fillMenu(grid::DataGrid& grid, QMenu& menu)
{
    const QPointer<grid::DataGrid> g(&grid);
    QAction* copy = menu.addAction(QStringLiteral("คัดลอก"));
    copy->setShortcut(QKeySequence::Copy);
    QObject::connect(copy, &QAction::triggered, &grid, [g] { g->copyToClipboard(); });
    menu.addSeparator();
    // the formats the menu offers, in their places
    QList<const output::Format*> offered;
    // Formats with empty menu text are left out, and the rest are sorted by menuPlace rather than
    // kept in the order of formats().
    for (const output::Format& f : output::formats())
        if (!f.menuText.isEmpty())
            offered << &f;
    std::sort(offered.begin(), offered.end(),
              [](const output::Format* a, const output::Format* b) { return a->menuPlace < b->menuPlace; });
    for (const output::Format* f : std::as_const(offered)) {
        QAction* to = menu.addAction(f->menuText);
        if (!f->actionName.isEmpty())
            to->setObjectName(f->actionName);
        QObject::connect(to, &QAction::triggered, &grid, [g, f] { exportAsked(g, *f); });
    }
    menu.addSeparator();
    QAction* toPrinter = menu.addAction(QStringLiteral("พิมพ์..."));
    toPrinter->setObjectName(QStringLiteral("printGrid"));
    QObject::connect(toPrinter, &QAction::triggered, &grid, [g] { printAsked(g); });
    // The value is read when the menu is filled and captured by value. So run receives the row
    // that was current when the menu opened, and the item appears only when that row yields a
    // non-empty value.
    if (const RowValueCommand* command = grid::provided<RowValueCommand>(&grid); command && command->run) {
        const QString value = rowValue(grid, command->fields);
        if (!value.isEmpty()) {
            menu.addSeparator();
            QAction* item = menu.addAction(command->text);
            item->setObjectName(command->objectName);
            QObject::connect(item, &QAction::triggered, &grid,
                             [g, run = command->run, value] { widgets::guarded([&] { run(value); }, g->view()); });
        }
    }
}

}   // namespace

void provideGridMenu(QWidget& holder)
{
    grid::provide(holder, grid::MenuFiller{fillMenu});
}

void exportTo(const grid::DataGrid& grid, const QString& path)
{
    const output::Format& format = output::formatOfPath(path);
    // Printed formats take the rows as shown, group rows included, headed by the caption and
    // subtitle of the grid's window and tab. The other formats take dataSnapshot with no heading.
    if (format.printed) {
        // the printed pages: the rows as shown, groups and all
        const print::PageTitle title = preview::titleOf(&grid);
        output::Heading heading;
        heading.caption = title.caption;
        heading.subtitle = title.subtitle;
        output::exportSnapshot(grid.snapshot(), path, format, heading);
        return;
    }
    output::exportSnapshot(grid.dataSnapshot(), path, format);
}

}   // namespace gridtools
