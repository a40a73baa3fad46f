#pragma once
#include "platform/table/grid_snapshot.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace xls {
class WorkbookWriter;
}

namespace output {

class DelimitedWriter;

// A row of typed cells as the grid holds them, or a group row of the grid.
class Row {
public:
    virtual ~Row() = default;
    virtual bool isGroup() const { return false; }
    virtual int level() const { return 0; }
    virtual QString groupText() const { return {}; }
    virtual int size() const = 0;
    virtual QVariant value(int column) const = 0;
    // The cells as a delimited line, and as a sheet's row. A source that holds what the server
    // sent may write that straight: the bytes are those its typed values give.
    virtual void writeCells(DelimitedWriter& out) const;
    virtual void writeCells(xls::WorkbookWriter& book) const;
};

// A row of a snapshot.
class ShownRowView : public Row {
public:
    explicit ShownRowView(const table::ShownRow& row) : row_(row) { }
    bool isGroup() const override { return row_.isGroup; }
    int level() const override { return row_.level; }
    QString groupText() const override { return row_.groupText; }
    int size() const override { return int(row_.values.size()); }
    QVariant value(int column) const override { return row_.values.value(column); }

private:
    const table::ShownRow& row_;
};

// Where rows go in one format: the captions first, then the rows in order, then commit(). Each
// throws on a failure (XlsError, files::FileError, files::BrokenPipe for a closed pipe), and
// without commit() an old file stays as it was.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    // `rows` and `bytes` (about what the rows take, -1 when unknown) let a writer refuse a
    // sheet too large before the rows come, and size its buffer.
    virtual void begin(const QStringList& captions, qsizetype rows, qint64 bytes = -1) = 0;
    virtual void write(const Row& row) = 0;
    virtual void commit() = 0;
};

// What a writer is told besides its file.
struct Heading {
    QString sheetName = QStringLiteral("Sheet1");   // a workbook's sheet
    QString caption;   // the printed pages' title
    QString subtitle;
};

// CSV (',' with a byte-order mark, for Excel) or TSV ('\t', none), line by line.
class DelimitedRows : public RowWriter {
public:
    DelimitedRows(const QString& path, QChar separator, bool bom);
    ~DelimitedRows() override;
    void begin(const QStringList& captions, qsizetype rows, qint64 bytes) override;
    void write(const Row& row) override;
    void commit() override;

private:
    QString path_;
    QChar separator_;
    bool bom_;
    std::unique_ptr<DelimitedWriter> out_;
};

// A sheet of an .xls workbook: of its own file, or the next sheet of a workbook the caller
// commits.
class SheetRows : public RowWriter {
public:
    SheetRows(const QString& path, const QString& sheetName);
    SheetRows(xls::WorkbookWriter& book, const QString& sheetName);
    ~SheetRows() override;
    void begin(const QStringList& captions, qsizetype rows, qint64 bytes) override;
    void write(const Row& row) override;
    void commit() override;

private:
    std::unique_ptr<xls::WorkbookWriter> own_;
    xls::WorkbookWriter* book_;
    QString sheetName_;
};

// The printed pages as a PDF file: the rows are kept, since the pages are measured before
// they are drawn.
class PdfRows : public RowWriter {
public:
    PdfRows(const QString& path, const Heading& heading);
    void begin(const QStringList& captions, qsizetype rows, qint64 bytes) override;
    void write(const Row& row) override;
    void commit() override;

private:
    QString path_;
    Heading heading_;
    table::GridSnapshot rows_;
};

// Every row of a snapshot through `writer`, committed.
void writeRows(const table::GridSnapshot& snap, RowWriter& writer);

}   // namespace output
