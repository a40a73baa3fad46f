#pragma once
#include <QByteArray>

namespace xls {

// What surrounds one stream named "Workbook" in a compound file (version 3, 512-byte
// sectors), written in this order: `head` (the header sector), the stream's bytes, `padding`
// zero bytes, then `tail` (directory, FAT and DIFAT sectors). A stream shorter than 4096 bytes
// is padded to 4096 so that it never needs the mini stream; FAT sectors beyond the 109 the
// header holds are listed in DIFAT sectors. Only the stream's size is needed, so the stream
// itself can be written as it is made.
struct CompoundFrame {
    QByteArray head;
    quint32 padding = 0;
    QByteArray tail;
};
CompoundFrame compoundFrame(quint32 streamSize);

}   // namespace xls
