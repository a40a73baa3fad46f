#pragma once
#include "platform/xls/xls_error.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace xls {

// A header line and the rows as delimited UTF-8 text (CSV with ',' or TSV with '\t'),
// lines ended by CR LF. A field holding the separator, a quote, CR or LF is quoted, its
// quotes doubled. Dates read yyyy-mm-dd, times hh:mm:ss; NULL is an empty field.
QByteArray toDelimited(const QStringList& header, const QList<QVariantList>& rows, QChar sep,
                       bool bom);

// Writes through a temporary file in the same folder and renames it into place: an
// existing file is replaced whole or left as it was. Throws XlsError naming the path
// and the reason.
void writeFileAtomically(const QString& path, const QByteArray& data);

// The failures writeFileAtomically can tell before any work: no name, no folder, a
// folder in the way. Throws XlsError like it.
void checkTarget(const QString& path);

} // namespace xls
