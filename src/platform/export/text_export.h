#pragma once
#include "platform/xls/xls_error.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace files {
class OutputFile;
}

namespace output {

// A header line and the rows as delimited UTF-8 text (CSV with ',' or TSV with '\t'),
// lines ended by CR LF. A field holding the separator, a quote, CR or LF is quoted, its
// quotes doubled. Dates read yyyy-mm-dd, times hh:mm:ss; NULL is an empty field. Text that a
// spreadsheet would run as a formula gets an apostrophe in front (safeFieldText).
QByteArray toDelimited(const QStringList& header, const QList<QVariantList>& rows, QChar sep, bool bom);

// db::valueText, with an apostrophe in front of a text (not a number) that begins with '=', '+',
// '-', '@', a tab or a CR and is not a plain number: a spreadsheet then shows it as text.
QString safeFieldText(const QVariant& value);
// The same for a value known to be text.
QString safeText(QString text);

// toDelimited line by line into a file (as writeFileAtomically has it), in pieces of a
// quarter of a megabyte, for results too large to hold twice. Fields are written as given: the caller
// applies safeText. `expectedBytes` (about what will be written, -1 when unknown) sizes the
// buffer, which is kept from piece to piece. A failure throws XlsError (files::BrokenPipe
// for a closed pipe), and without commit() the old file stays as it was.
class DelimitedWriter {
public:
    DelimitedWriter(const QString& path, QChar separator, bool bom, qint64 expectedBytes = -1);
    ~DelimitedWriter();
    void field(QStringView text);
    void asciiField(QByteArrayView text);   // ASCII text, such as a number the server sent
    void endLine();
    void commit();

private:
    void separate();
    void flush();
    std::unique_ptr<files::OutputFile> file_;
    char separator_;
    QByteArray buffer_;
    bool firstField_ = true;
};

// files::writeFile: a regular file through a temporary file and a rename (replaced whole
// or left as it was), a device or pipe written in place, "-" standard output. Throws
// XlsError naming the path and the system's reason (files::BrokenPipe for a closed pipe).
void writeFileAtomically(const QString& path, const QByteArray& data);

// The failures writeFileAtomically can tell before any work: no name, no folder, a
// folder in the way. Throws XlsError like it.
void checkTarget(const QString& path);

}   // namespace output
