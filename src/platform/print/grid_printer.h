#pragma once
#include "platform/print/page_layout.h"
#include "platform/table/grid_snapshot.h"
#include <QString>

class QPagedPaintDevice;

namespace print {

// A grid's rows as it shows them (its order, every group expanded).
class SnapshotRows : public RowSource {
public:
    explicit SnapshotRows(const table::GridSnapshot& snap) : snap_(snap) { }
    QStringList captions() const override { return snap_.captions; }
    int rowCount() const override { return int(snap_.rows.size()); }
    void read(int row) override { row_ = &snap_.rows[row]; }
    bool isGroup() const override { return row_->isGroup; }
    int groupLevel() const override { return row_->level; }
    QString groupText() const override { return row_->groupText; }
    QVariant value(int column) const override { return row_->values.value(column); }

private:
    const table::GridSnapshot& snap_;
    const table::ShownRow* row_ = nullptr;
};

// Lays the rows out (see PageLayout) on the paper of `device` and draws them there with Qt.
// Returns the number of pages.
int printRows(RowSource& rows, const PageTitle& title, QPagedPaintDevice& device);
int printSnapshot(const table::GridSnapshot& snap, const PageTitle& title, QPagedPaintDevice& device);

// The same pages as a PDF file, A4 landscape, its document title the caption, written page by
// page through the checked writer (replaced whole or left as it was). Throws
// files::FileError.
void writePdf(RowSource& rows, const PageTitle& title, const QString& path);
void writePdf(const table::GridSnapshot& snap, const PageTitle& title, const QString& path);

// A file name made of a caption (without its ending): blanks trimmed and runs of them made one,
// and the characters no file name may hold made hyphens. "OPD Card " gives "OPD Card".
QString fileNameOf(const QString& caption);

}   // namespace print
