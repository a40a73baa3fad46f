#include "platform/xls/text_export.h"
#include "platform/db/value_text.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTime>

namespace xls {

namespace {

void appendField(QString& out, const QString& text, QChar sep)
{
    const bool quote = text.contains(sep) || text.contains(u'"') || text.contains(u'\r')
                       || text.contains(u'\n');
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

void appendLine(QString& out, const QStringList& fields, QChar sep)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (i)
            out += sep;
        appendField(out, fields[i], sep);
    }
    out += QStringLiteral("\r\n");
}

} // namespace

QByteArray toDelimited(const QStringList& header, const QList<QVariantList>& rows, QChar sep,
                       bool bom)
{
    QString text;
    appendLine(text, header, sep);
    QStringList fields;
    for (const QVariantList& row : rows) {
        fields.clear();
        for (const QVariant& v : row)
            fields.append(db::valueText(v));
        appendLine(text, fields, sep);
    }
    QByteArray out = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    out += text.toUtf8();
    return out;
}

namespace {

XlsError cannotCreate(const QString& path, const QString& reason)
{
    return XlsError(QStringLiteral("Cannot create file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

void checkTarget(const QString& path)
{
    if (path.isEmpty())
        throw cannotCreate(path, QStringLiteral("No file name was given."));
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw cannotCreate(path, QStringLiteral("The folder \"%1\" does not exist.")
                                     .arg(QDir::toNativeSeparators(info.absolutePath())));
    if (info.isDir())
        throw cannotCreate(path, QStringLiteral("A folder of that name is in the way."));
}

void writeFileAtomically(const QString& path, const QByteArray& data)
{
    checkTarget(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotCreate(path, file.errorString());
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw cannotCreate(path, reason);
    }
    if (!file.commit())
        throw cannotCreate(path, file.errorString());
}

} // namespace xls
