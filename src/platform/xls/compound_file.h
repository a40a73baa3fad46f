#pragma once
#include <QByteArray>

namespace xls {

// Wraps one stream named "Workbook" in a compound file (version 3, 512-byte sectors).
// A stream shorter than 4096 bytes is padded with zeros so that it never needs the
// mini stream; FAT sectors beyond the 109 the header holds are listed in DIFAT sectors.
QByteArray compoundFile(QByteArray workbookStream);

}   // namespace xls
