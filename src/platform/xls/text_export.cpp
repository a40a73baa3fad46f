/*
 * Turns values into delimited text, either all at once into a byte array or line by line through
 * DelimitedWriter, which buffers UTF-8 and writes it out in pieces of about 1 MiB. Both paths
 * quote fields the same way and put an apostrophe before text a spreadsheet would read as a
 * formula. File errors from the settings layer become XlsError with their message, except a broken
 * pipe, which passes through as it is.
 */
#include "platform/xls/text_export.h"
#include "platform/db/value_text.h"
#include "platform/files/safe_file.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace xls {

namespace {

// One field, quoted when it holds the separator, a quote or a line break.
void appendField(QString& out, QStringView text, QChar sep)
{
    // Example: a"b with ',' as separator becomes "a""b", its quote doubled; abc is written as it
    // is.
    const bool quote = text.contains(sep) || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quote) {
        out += text;
        return;
    }
    out += u'"';
    for (QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

// Text a spreadsheet would take for a formula: '=', '+', '-', '@', a tab or a CR in front,
// unless the whole text is a plain number ("-2" stays a number).
bool looksLikeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c != u'=' && c != u'+' && c != u'-' && c != u'@' && c != u'\t' && c != u'\r')
        return false;
    // Matches an optional sign, then digits, decimals or an exponent, such as -2, +.5 or 1e-3; -x
    // or =SUM(A1) fail it and count as formulas.
    static const QRegularExpression plainNumber(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return !plainNumber.match(text).hasMatch();
}

void appendLine(QString& out, const QStringList& fields, QChar sep)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (i)
            out += sep;
        appendField(out, fields[i], sep);
    }
    out += QStringLiteral("\r\n");
}

}   // namespace

QString safeFieldText(const QVariant& v)
{
    QString text = db::valueText(v);
    const int type = v.typeId();
    // Only QString and QByteArray values get the apostrophe; other types keep the text
    // db::valueText gives them.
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
constexpr qsizetype flushAt = qsizetype(1) << 20;
}

DelimitedWriter::DelimitedWriter(const QString& path, QChar separator, bool bom) : separator_(separator)
{
    try {
        file_ = std::make_unique<settings::OutputFile>(path);
    } catch (const settings::BrokenPipe&) {
        throw;
    } catch (const settings::FileError& e) {
        throw XlsError(e.message());
    }
    if (bom)
        buffer_ = QByteArray("\xEF\xBB\xBF");
    // Room for a full piece and a quarter more, since a whole line is added before the size is
    // checked.
    buffer_.reserve(flushAt + (flushAt >> 2));
}

DelimitedWriter::~DelimitedWriter() = default;

void DelimitedWriter::field(QStringView text)
{
    if (!firstField_)
        line_ += separator_;
    firstField_ = false;
    appendField(line_, text, separator_);
}

void DelimitedWriter::endLine()
{
    line_ += QLatin1String("\r\n");
    // The line is built as UTF-16 and turned into UTF-8 once whole; resetting firstField_ keeps
    // the next line from opening with a separator.
    buffer_ += line_.toUtf8();
    line_.clear();
    firstField_ = true;
    if (buffer_.size() >= flushAt)
        flush();
}

void DelimitedWriter::flush()
{
    try {
        file_->write(buffer_.constData(), buffer_.size());
    } catch (const settings::BrokenPipe&) {
        throw;
    } catch (const settings::FileError& e) {
        throw XlsError(e.message());
    }
    buffer_.clear();
}

void DelimitedWriter::commit()
{
    // The buffered rest must reach the file before it is committed.
    flush();
    try {
        file_->commit();
    } catch (const settings::BrokenPipe&) {
        throw;
    } catch (const settings::FileError& e) {
        throw XlsError(e.message());
    }
}

QByteArray toDelimited(const QStringList& header, const QList<QVariantList>& rows, QChar sep, bool bom)
{
    QString text;
    QStringList captions;
    // Captions go through the same formula guard as text values.
    for (const QString& caption : header)
        captions.append(safeFieldText(caption));
    appendLine(text, captions, sep);
    QStringList fields;
    for (const QVariantList& row : rows) {
        fields.clear();
        for (const QVariant& v : row)
            fields.append(safeFieldText(v));
        appendLine(text, fields, sep);
    }
    QByteArray out = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    out += text.toUtf8();
    return out;
}

void checkTarget(const QString& path)
{
    try {
        settings::checkTarget(path);
    } catch (const settings::FileError& e) {
        throw XlsError(e.message());
    }
}

void writeFileAtomically(const QString& path, const QByteArray& data)
{
    try {
        settings::writeFile(path, data);
    } catch (const settings::BrokenPipe&) {
        throw;
    } catch (const settings::FileError& e) {
        throw XlsError(e.message());
    }
}

}   // namespace xls
