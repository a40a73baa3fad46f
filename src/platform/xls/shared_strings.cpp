/*
 * Measures a text's width in character cells and writes the shared string table as one SST record,
 * the CONTINUE records it spills into, and an EXTSST index. writeSst reads each string's count,
 * width flag and stored bytes from the StringTable. It cuts records with the start, finish and
 * room helpers, which share recStart, the start of the record in hand.
 */
#include "platform/xls/shared_strings_p.h"

namespace xls::detail {

int textWidth(QStringView s)
{
    int w = 0;
    for (QChar c : s) {
        const auto cat = c.category();
        // A surrogate pair counts once, through its high half, and a consonant with a Thai tone
        // mark counts 1, not 2.
        if (cat != QChar::Mark_NonSpacing && cat != QChar::Mark_Enclosing && !c.isLowSurrogate())
            ++w;
    }
    return w;
}

void writeSst(Out& o, const StringTable& t, qint64 shift)
{
    const quint32 unique = t.size();
    // At least unique/128 + 1 strings a bucket keeps the buckets at 128 or fewer, so EXTSST stays
    // within 2 + 8 * 128 bytes; 1000 strings give 8 a bucket, 10000 give 79.
    const quint32 perBucket = std::max<quint32>(8, unique / 128 + 1);
    struct Bucket {
        quint32 streamPos;
        quint16 recordOffset;
    };
    std::vector<Bucket> buckets;

    qint64 recStart = 0;
    auto start = [&](quint16 type) {
        o.spill();
        recStart = o.pos();
        o.header(type, 0);
    };
    auto finish = [&] { o.patch16(recStart + 2, quint16(o.pos() - recStart - 4)); };
    auto room = [&] { return int(MaxRecordData - (o.pos() - recStart - 4)); };

    start(R_SST);
    o.u32(t.textCells);
    o.u32(unique);
    for (quint32 i = 0; i < unique; ++i) {
        const bool wide = t.wide(i);
        const int charSize = wide ? 2 : 1;
        const int n = int(t.chars(i));
        const char* bytes = t.bytes(i);
        // A string starts only where the count, the flag and room for two characters still fit in
        // the record.
        if (room() < 3 + 2 * charSize) {
            finish();
            start(R_CONTINUE);
        }
        // recordOffset counts from the record's 4-byte header, and streamPos is shifted into the
        // workbook stream.
        if (i % perBucket == 0)
            buckets.push_back({quint32(o.pos() + shift), quint16(o.pos() - recStart)});
        o.u16(quint16(n));
        o.u8(wide ? 1 : 0);
        int done = 0;
        while (done < n) {
            int chunk = std::min(n - done, room() / charSize);
            // never split a surrogate pair: readers decode each part on its own
            if (wide && chunk < n - done && chunk > 0
                && QChar::isHighSurrogate(qFromLittleEndian<quint16>(bytes + 2 * (done + chunk - 1))))
                --chunk;
            o.b.append(bytes + qsizetype(done) * charSize, qsizetype(chunk) * charSize);
            done += chunk;
            if (done < n) {
                finish();
                start(R_CONTINUE);
                o.u8(wide ? 1 : 0);
            }
        }
    }
    finish();

    o.header(R_EXTSST, 2 + 8 * int(buckets.size()));
    o.u16(quint16(perBucket));
    for (const Bucket& k : buckets) {
        o.u32(k.streamPos);
        o.u16(k.recordOffset);
        o.u16(0);
    }
}

}   // namespace xls::detail
