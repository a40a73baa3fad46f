#include "platform/export/text_export.h"
#include "platform/db/value_text.h"
#include "platform/files/safe_file.h"
#include "platform/xls/file_errors_p.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace output {

using xls::reportingFileErrors;

namespace {

// Text a spreadsheet would take for a formula: '=', '+', '-', '@', a tab or a CR in front,
// unless the whole text is a plain number ("-2" stays a number).
bool looksLikeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c != u'=' && c != u'+' && c != u'-' && c != u'@' && c != u'\t' && c != u'\r')
        return false;
    static const QRegularExpression plainNumber(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return !plainNumber.match(text).hasMatch();
}

}   // namespace

QString safeFieldText(const QVariant& v)
{
    QString text = db::valueText(v);
    const int type = v.typeId();
    if ((type == QMetaType::QString || type == QMetaType::QByteArray) && looksLikeFormula(text))
        text.prepend(u'\'');
    return text;
}

QString safeText(QString text)
{
    if (looksLikeFormula(text))
        text.prepend(u'\'');
    return text;
}

namespace {

constexpr qsizetype flushAt = qsizetype(256) << 10;

bool needsQuotes(QStringView text, char16_t sep)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == sep || u == u'"' || u == u'\r' || u == u'\n')
            return true;
    }
    return false;
}

// UTF-8 as QString::toUtf8 writes it (a lone surrogate becomes '?'), quotes doubled when
// `quoting`; returns past the last byte. `out` has room for three bytes a character.
char* putUtf8(char* out, QStringView text, bool quoting)
{
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            if (quoting && u == u'"')
                *out++ = '"';
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = '?';
        }
    }
    return out;
}

// One field as UTF-8, quoted when it holds the separator, a quote or a line break.
void appendField(QByteArray& buffer, QStringView text, char sep)
{
    const bool quote = needsQuotes(text, char16_t(sep));
    // the most the field can take: three bytes a character (a doubled quote takes two), and the quotes
    const qsizetype at = buffer.size();
    buffer.resize(at + 3 * text.size() + 2);
    char* out = buffer.data() + at;
    if (quote)
        *out++ = '"';
    out = putUtf8(out, text, quote);
    if (quote)
        *out++ = '"';
    buffer.resize(out - buffer.constData());
}

}   // namespace

DelimitedWriter::DelimitedWriter(const QString& path, QChar separator, bool bom, qint64 expectedBytes)
    : separator_(char(separator.unicode()))
{
    file_ = reportingFileErrors([&] { return std::make_unique<files::OutputFile>(path); });
    // room for what will be written, up to the piece written at a time and a line or two more
    const qint64 wanted = expectedBytes < 0 ? flushAt : expectedBytes + expectedBytes / 4;
    buffer_.reserve(qsizetype(std::clamp<qint64>(wanted, 4096, flushAt + flushAt / 4)));
    if (bom)
        buffer_.append("\xEF\xBB\xBF");
}

DelimitedWriter::~DelimitedWriter() = default;

void DelimitedWriter::separate()
{
    if (!firstField_)
        buffer_.append(separator_);
    firstField_ = false;
}

void DelimitedWriter::field(QStringView text)
{
    separate();
    appendField(buffer_, text, separator_);
}

void DelimitedWriter::asciiField(QByteArrayView text)
{
    separate();
    if (text.contains(separator_) || text.contains('"') || text.contains('\r') || text.contains('\n'))
        appendField(buffer_, QString::fromLatin1(text), separator_);
    else
        buffer_.append(text);
}

void DelimitedWriter::endLine()
{
    buffer_.append("\r\n", 2);
    firstField_ = true;
    if (buffer_.size() >= flushAt)
        flush();
}

void DelimitedWriter::flush()
{
    reportingFileErrors([&] { file_->write(buffer_.constData(), buffer_.size()); });
    buffer_.resize(0);   // keeps the capacity for the next piece
}

void DelimitedWriter::commit()
{
    flush();
    reportingFileErrors([&] { file_->commit(); });
}

QByteArray toDelimited(const QStringList& header, const QList<QVariantList>& rows, QChar sep, bool bom)
{
    QByteArray out = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    const char separator = char(sep.unicode());
    for (int i = 0; i < header.size(); ++i) {
        if (i)
            out += separator;
        appendField(out, safeText(header[i]), separator);
    }
    out += "\r\n";
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i) {
            if (i)
                out += separator;
            appendField(out, safeFieldText(row[i]), separator);
        }
        out += "\r\n";
    }
    return out;
}

void checkTarget(const QString& path)
{
    reportingFileErrors([&] { files::checkTarget(path); });
}

void writeFileAtomically(const QString& path, const QByteArray& data)
{
    reportingFileErrors([&] { files::writeFile(path, data); });
}

}   // namespace output
