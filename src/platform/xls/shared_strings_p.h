#pragma once
// The workbook's shared strings: kept once each until the end, then written as the SST.
#include "platform/xls/biff_out_p.h"
#include "platform/xls/xls_error.h"

#include <QHash>
#include <cstring>
#include <memory>
#include <vector>

namespace xls::detail {

// Roughly how many character cells a text takes: Thai vowel and tone marks sit above or
// below their consonant and take no width of their own.
int textWidth(QStringView s);

// The shared strings, each kept once as the SST writes it (8-bit when it can be) with its
// width, in blocks of 64 KiB (a cell's text fits one); found again through an open-addressing
// table of their numbers. About 12 bytes a string besides its characters.
class StringTable {
public:
    quint32 textCells = 0;

    quint32 add(QStringView s)
    {
        const bool wide = needsWide(s);
        const char* bytes;
        qsizetype size;
        if (wide && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            bytes = reinterpret_cast<const char*>(s.utf16());
            size = s.size() * 2;
        } else {
            key_.resize(size_t(s.size()) * (wide ? 2 : 1));
            char* p = key_.data();
            for (QChar c : s) {
                if (wide) {
                    qToLittleEndian(quint16(c.unicode()), p);
                    p += 2;
                } else {
                    *p++ = char(c.unicode());
                }
            }
            bytes = key_.data();
            size = qsizetype(key_.size());
        }
        if ((entries_.size() + 1) * 2 > slots_.size())
            grow();
        const size_t mask = slots_.size() - 1;
        const quint16 shape = quint16(s.size()) | (wide ? WideBit : 0);
        for (size_t at = hashOf(bytes, size, wide) & mask;; at = (at + 1) & mask) {
            quint32& slot = slots_[at];
            if (slot == 0) {
                entries_.push_back({store(bytes, size), shape, quint16(std::min(textWidth(s), 0xFFFF))});
                slot = quint32(entries_.size());
                return slot - 1;
            }
            const Entry& e = entries_[slot - 1];
            if (e.shape == shape && std::memcmp(at_(e), bytes, size_t(size)) == 0)
                return slot - 1;
        }
    }

    quint32 size() const { return quint32(entries_.size()); }
    int width(quint32 i) const { return entries_[i].width; }
    bool wide(quint32 i) const { return entries_[i].shape & WideBit; }
    quint32 chars(quint32 i) const { return entries_[i].shape & ~WideBit; }
    const char* bytes(quint32 i) const { return at_(entries_[i]); }

private:
    static constexpr quint16 WideBit = 0x8000;   // above MaxCellText
    static constexpr int BlockBits = 16;
    struct Entry {
        quint32 at;   // block << BlockBits | offset
        quint16 shape;   // characters, and WideBit
        quint16 width;
    };
    static size_t hashOf(const char* bytes, qsizetype size, bool wide)
    {
        return qHashBits(bytes, size_t(size), wide ? 1 : 0);
    }
    const char* at_(const Entry& e) const
    {
        return blocks_[e.at >> BlockBits].get() + (e.at & ((1u << BlockBits) - 1));
    }
    quint32 store(const char* bytes, qsizetype size)
    {
        constexpr qsizetype blockSize = qsizetype(1) << BlockBits;
        if (blocks_.empty() || used_ + size > blockSize) {
            if (blocks_.size() >= (size_t(1) << (32 - BlockBits)))
                throw XlsError(QStringLiteral("The workbook holds more than 4 GB of different texts; an .xls "
                                              "file cannot."));
            blocks_.emplace_back(new char[size_t(blockSize)]);
            used_ = 0;
        }
        std::memcpy(blocks_.back().get() + used_, bytes, size_t(size));
        const quint32 at = quint32((blocks_.size() - 1) << BlockBits) | quint32(used_);
        used_ += size;
        return at;
    }
    void grow()
    {
        slots_.assign(std::max<size_t>(64, slots_.size() * 2), 0);
        const size_t mask = slots_.size() - 1;
        for (quint32 i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            const bool w = e.shape & WideBit;
            size_t at = hashOf(at_(e), qsizetype(e.shape & ~WideBit) * (w ? 2 : 1), w) & mask;
            while (slots_[at] != 0)
                at = (at + 1) & mask;
            slots_[at] = i + 1;
        }
    }
    std::vector<std::unique_ptr<char[]>> blocks_;
    qsizetype used_ = 0;   // of the last block
    std::vector<Entry> entries_;
    std::vector<quint32> slots_;   // an entry's number + 1; 0 for a free slot
    std::vector<char> key_;
};

// Shared strings, split into CONTINUE records at the record size limit. A string's count and
// flag never straddle two records; a continued string starts its next part with the flag
// byte again. EXTSST gives where every few strings start: `shift` turns a position of `o`
// into one of the workbook stream.
void writeSst(Out& o, const StringTable& t, qint64 shift);

}   // namespace xls::detail
