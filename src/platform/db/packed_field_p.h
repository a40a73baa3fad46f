#pragma once
// How Query keeps a field in its row blocks, shared by its readers.

namespace db {

// The packed field at p (its length plus one as a base-128 number, 0 for NULL, then its
// bytes): its bytes and length, or null for NULL; returns the next field.
inline const char* unpackField(const char* p, const char** data, unsigned* length)
{
    unsigned long v = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        v |= static_cast<unsigned long>(b & 0x7f) << shift;
        if (!(b & 0x80))
            break;
    }
    if (v == 0) {
        *data = nullptr;
        *length = 0;
        return p;
    }
    *data = p;
    *length = unsigned(v - 1);
    return p + (v - 1);
}

}   // namespace db
