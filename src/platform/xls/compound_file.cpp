/*
 * Builds the fixed bytes of a compound file that holds one stream, knowing only the stream's size.
 * compoundFrame sizes the FAT, then fills the header sector and the tail sectors in one pass.
 * Sector ids count from the first sector after the header: the stream's sectors come first, then
 * one directory sector, the FAT sectors and any DIFAT sectors, in that order.
 */
#include "platform/xls/compound_file.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace xls {

namespace {

constexpr int SectorSize = 512;
constexpr quint32 EntriesPerSector = SectorSize / 4;
constexpr quint32 HeaderDifatEntries = 109;
// 512 / 4 = 128 entries, so each DIFAT sector lists 127 FAT sectors.
constexpr quint32 DifatEntriesPerSector = EntriesPerSector - 1;   // last one links the next
constexpr quint32 MiniStreamCutoff = 4096;

constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 NoStream = 0xFFFFFFFF;

void put16(char* p, quint16 v)
{
    qToLittleEndian(v, p);
}
void put32(char* p, quint32 v)
{
    qToLittleEndian(v, p);
}

quint32 ceilDiv(quint32 a, quint32 b)
{
    return (a + b - 1) / b;
}

void writeDirEntry(char* e, const char16_t* name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    int len = 0;
    for (; name[len]; ++len)
        put16(e + 2 * len, quint16(name[len]));
    put16(e + 64, quint16((len + 1) * 2));   // byte length with the terminator
    e[66] = char(type);
    e[67] = 1;   // black: a one-node tree is trivially valid
    put32(e + 68, NoStream);
    put32(e + 72, NoStream);
    put32(e + 76, child);
    put32(e + 116, start);
    put32(e + 120, size);
}

}   // namespace

CompoundFrame compoundFrame(quint32 size)
{
    // A stream under 4096 bytes is grown to 4096, e.g. 100 bytes fills 8 sectors. Streams below
    // the cutoff would otherwise belong in the mini stream.
    const quint32 streamSize = std::max(size, MiniStreamCutoff);
    const quint32 streamSectors = ceilDiv(streamSize, SectorSize);
    const quint32 dirSectors = 1;

    // FAT and DIFAT sectors must also be described by the FAT: grow until it fits.
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        difatSectors =
            fatSectors > HeaderDifatEntries ? ceilDiv(fatSectors - HeaderDifatEntries, DifatEntriesPerSector) : 0;
        const quint32 total = streamSectors + dirSectors + fatSectors + difatSectors;
        // Every sector, the FAT and DIFAT included, needs a FAT entry. For a 10000-byte stream: 20
        // + 1 + 1 + 0 = 22 ≤ 128, so one FAT sector is enough. The 110th FAT sector first brings
        // in a DIFAT sector, since ceilDiv(1, 127) = 1.
        if (fatSectors * EntriesPerSector >= total)
            break;
        ++fatSectors;
    }

    const quint32 dirStart = streamSectors;
    const quint32 fatStart = dirStart + dirSectors;
    const quint32 difatStart = fatStart + fatSectors;
    const quint32 totalSectors = difatStart + difatSectors;

    CompoundFrame frame;
    // Padding is taken from the real size, so the stream plus padding fills its sectors exactly.
    // For 10000 bytes that is 20 * 512 - 10000 = 240.
    frame.padding = streamSectors * SectorSize - size;
    frame.head = QByteArray(SectorSize, '\0');
    frame.tail = QByteArray(qsizetype(SectorSize) * (totalSectors - dirStart), '\0');
    char* base = frame.head.data();
    // `tail` begins at the directory sector, so this works only for ids from dirStart on.
    auto sector = [&](quint32 id) { return frame.tail.data() + SectorSize * qsizetype(id - dirStart); };

    // Header
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(base, signature, 8);
    put16(base + 24, 0x003E);   // minor version
    put16(base + 26, 0x0003);   // major version 3
    put16(base + 28, 0xFFFE);   // little-endian
    put16(base + 30, 9);   // 512-byte sectors
    put16(base + 32, 6);   // 64-byte mini sectors
    put32(base + 44, fatSectors);
    put32(base + 48, dirStart);
    put32(base + 56, MiniStreamCutoff);
    put32(base + 60, EndOfChain);   // no mini FAT
    put32(base + 64, 0);
    put32(base + 68, difatSectors ? difatStart : EndOfChain);
    put32(base + 72, difatSectors);
    for (quint32 i = 0; i < HeaderDifatEntries; ++i)
        put32(base + 76 + 4 * i, i < fatSectors ? fatStart + i : FreeSect);

    // DIFAT sectors: the FAT sector numbers past the first 109, then the link to the next.
    for (quint32 d = 0; d < difatSectors; ++d) {
        char* s = sector(difatStart + d);
        for (quint32 i = 0; i < DifatEntriesPerSector; ++i) {
            const quint32 fatIndex = HeaderDifatEntries + d * DifatEntriesPerSector + i;
            put32(s + 4 * i, fatIndex < fatSectors ? fatStart + fatIndex : FreeSect);
        }
        put32(s + 4 * DifatEntriesPerSector, d + 1 < difatSectors ? difatStart + d + 1 : EndOfChain);
    }

    // FAT
    auto setFat = [&](quint32 id, quint32 value) {
        put32(sector(fatStart + id / EntriesPerSector) + 4 * (id % EntriesPerSector), value);
    };
    for (quint32 id = 0; id < fatSectors * EntriesPerSector; ++id)
        setFat(id, FreeSect);
    // The stream's sectors chain in order, each pointing at the next and the last ending the
    // chain.
    for (quint32 id = 0; id < streamSectors; ++id)
        setFat(id, id + 1 < streamSectors ? id + 1 : EndOfChain);
    setFat(dirStart, EndOfChain);
    for (quint32 i = 0; i < fatSectors; ++i)
        setFat(fatStart + i, FatSect);
    for (quint32 i = 0; i < difatSectors; ++i)
        setFat(difatStart + i, DifSect);

    // Directory: the root storage with one child stream; the other entries stay unused.
    char* dir = sector(dirStart);
    // Four 128-byte entries per sector; the sibling and child links are set to none so unused
    // entries point at nothing, not at entry 0.
    for (int i = 0; i < SectorSize / 128; ++i) {
        put32(dir + 128 * i + 68, NoStream);
        put32(dir + 128 * i + 72, NoStream);
        put32(dir + 128 * i + 76, NoStream);
    }
    // The root's child is entry 1, the stream. It has no mini stream, so it starts at end of chain
    // with size 0.
    writeDirEntry(dir, u"Root Entry", 5, 1, EndOfChain, 0);
    // The stream starts at sector 0, right after the header. Its size is the padded one.
    writeDirEntry(dir + 128, u"Workbook", 2, NoStream, 0, streamSize);
    return frame;
}

}   // namespace xls
