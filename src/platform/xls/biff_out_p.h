#pragma once
// The BIFF8 records of a workbook stream as they are written: record types and the writer of
// their bytes.
#include "platform/files/safe_file.h"

#include <QByteArray>
#include <QStringView>
#include <QtEndian>
#include <algorithm>

namespace xls::detail {

// Record types of the BIFF8 workbook stream.
enum Rec : quint16 {
    R_BOF = 0x0809,
    R_EOF = 0x000A,
    R_CODEPAGE = 0x0042,
    R_DATEMODE = 0x0022,
    R_WINDOW1 = 0x003D,
    R_FONT = 0x0031,
    R_FORMAT = 0x041E,
    R_XF = 0x00E0,
    R_STYLE = 0x0293,
    R_BOUNDSHEET = 0x0085,
    R_SST = 0x00FC,
    R_CONTINUE = 0x003C,
    R_EXTSST = 0x00FF,
    R_COLINFO = 0x007D,
    R_DIMENSIONS = 0x0200,
    R_WINDOW2 = 0x023E,
    R_NUMBER = 0x0203,
    R_RK = 0x027E,
    R_LABELSST = 0x00FD,
    R_BLANK = 0x0201,
    R_BOOLERR = 0x0205,
};

constexpr int MaxRecordData = 8224;

// Records written to memory, and (with a scratch file) moved there once a good piece has
// gathered; spill() is called only between records, so the record in hand stays patchable.
class Out {
public:
    explicit Out(files::ScratchFile* sink = nullptr) : sink_(sink) { }
    QByteArray b;

    qint64 pos() const { return flushed_ + b.size(); }
    void spill()
    {
        if (sink_ && b.size() >= spillAt)
            flush();
    }
    void flush()
    {
        if (!sink_ || b.isEmpty())
            return;
        sink_->write(b.constData(), b.size());
        flushed_ += b.size();
        b.resize(0);   // keeps its capacity
    }

    void u8(quint8 v) { b.append(char(v)); }
    void u16(quint16 v)
    {
        char t[2];
        qToLittleEndian(v, t);
        b.append(t, 2);
    }
    void u32(quint32 v)
    {
        char t[4];
        qToLittleEndian(v, t);
        b.append(t, 4);
    }
    void header(quint16 type, int len)
    {
        u16(type);
        u16(quint16(len));
    }
    void patch16(qint64 at, quint16 v) { qToLittleEndian(v, b.data() + (at - flushed_)); }
    void patch32(qint64 at, quint32 v) { qToLittleEndian(v, b.data() + (at - flushed_)); }
    // Characters only; the caller has written the count and the 16-bit flag.
    void chars(QStringView s, bool wide)
    {
        if (wide) {
            for (QChar c : s)
                u16(c.unicode());
        } else {
            for (QChar c : s)
                b.append(char(c.unicode()));
        }
    }

private:
    static constexpr qsizetype spillAt = qsizetype(64) << 10;
    files::ScratchFile* sink_;
    qint64 flushed_ = 0;
};

inline bool needsWide(QStringView s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

}   // namespace xls::detail
