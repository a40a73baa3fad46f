#pragma once
#include <QByteArray>
#include <QString>

namespace text::tis620 {

// TIS-620 as Windows code page 874 extends it: ASCII plus a fixed table onto Thai.
QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes)
{
    return decode(bytes.constData(), bytes.size());
}
// Characters outside the code page become '?'.
QByteArray encode(const QString& text);
bool canEncode(const QString& text);

}   // namespace text::tis620
