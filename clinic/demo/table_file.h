/*
 * Writes tab-separated table files in the shape the loader's LOAD DATA statement reads. TableFile
 * builds each row in a memory buffer, adding a tab before every field but the first, and end()
 * closes the row. The buffer goes to disk once it passes 1 MiB and again in finish(), which closes
 * the file and returns the row count. NULL values are written as \N, and thai supplies TIS-620
 * bytes for UTF-8 literals.
 */
#pragma once
#include "platform/text/tis620.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace demo {

// ---- text output --------------------------------------------------------------------------

// TIS-620 bytes of a UTF-8 literal from the lists, encoded once.
inline const std::string& thai(const char* utf8)
{
    // The cache is keyed by address, not by content, so it suits literals that live for the whole
    // run; equal text at two addresses gets two entries.
    static std::unordered_map<const char*, std::string> cache;
    auto it = cache.find(utf8);
    if (it == cache.end())
        it = cache.emplace(utf8, text::tis620::encode(QString::fromUtf8(utf8)).toStdString()).first;
    return it->second;
}

inline std::string dateText(const QDate& d)
{
    // An invalid date is written as \N, which loads as NULL.
    if (!d.isValid())
        return "\\N";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return buf;
}

// One tab-separated file; rows are built field by field.
class TableFile {
public:
    TableFile(const QString& folder, const QString& table)
        : path_(QDir(folder).filePath(table + QStringLiteral(".tsv")))
    {
        // Binary mode keeps "\n" from being translated, matching LINES TERMINATED BY '\n' in the
        // load statement.
        file_ = std::fopen(QFile::encodeName(path_).constData(), "wb");
        if (!file_)
            throw std::runtime_error("cannot write " + path_.toStdString());
        buf_.reserve(1 << 20);
    }
    ~TableFile()
    {
        if (file_)
            std::fclose(file_);
    }
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    // The bytes are written as given, with no escaping, so a field must not contain a tab, newline
    // or backslash.
    TableFile& f(const std::string& v)
    {
        sep();
        buf_ += v;
        return *this;
    }
    TableFile& f(const char* ascii)
    {
        sep();
        buf_ += ascii ? ascii : "\\N";
        return *this;
    }
    TableFile& t(const char* utf8)
    {
        sep();
        buf_ += utf8 ? thai(utf8) : std::string("\\N");
        return *this;
    }
    TableFile& n(long long v)
    {
        sep();
        buf_ += std::to_string(v);
        return *this;
    }
    TableFile& c(char v)
    {
        sep();
        // A zero char is written as \N rather than as a NUL byte.
        if (v)
            buf_ += v;
        else
            buf_ += "\\N";
        return *this;
    }
    TableFile& d(const QDate& v)
    {
        sep();
        buf_ += dateText(v);
        return *this;
    }
    TableFile& null()
    {
        sep();
        buf_ += "\\N";
        return *this;
    }
    // end() does not check how many fields the row has, so every caller must write each table's
    // columns in full and in order.
    void end()
    {
        buf_ += '\n';
        first_ = true;
        ++rows_;
        // Rows are flushed only between rows, never in the middle of one.
        if (buf_.size() > (1u << 20))
            flush();
    }
    qint64 finish()
    {
        flush();
        // A failing fclose can mean buffered bytes were lost, so it is reported as a write error.
        if (std::fclose(file_) != 0) {
            file_ = nullptr;
            throw std::runtime_error("cannot write " + path_.toStdString());
        }
        file_ = nullptr;
        return rows_;
    }

private:
    void sep()
    {
        if (!first_)
            buf_ += '\t';
        first_ = false;
    }
    void flush()
    {
        // The buffer is cleared only after a full write; a short write throws first.
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size())
            throw std::runtime_error("cannot write " + path_.toStdString() + " (disk full?)");
        buf_.clear();
    }

    QString path_;
    std::FILE* file_ = nullptr;
    std::string buf_;
    bool first_ = true;
    qint64 rows_ = 0;
};

}   // namespace demo
