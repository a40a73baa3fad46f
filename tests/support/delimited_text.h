#pragma once
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QStringList>

namespace testsupport {

// The fields of a delimited text as the program writes it (CR LF line ends, quoted fields,
// a UTF-8 byte-order mark or none).
QList<QStringList> parseDelimited(const QByteArray& bytes, QChar sep = QLatin1Char(','));

}   // namespace testsupport
