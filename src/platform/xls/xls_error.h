#pragma once
#include <QString>
#include <stdexcept>

namespace xls {

// The one failure type of the export layer; the text names the file and the reason.
class XlsError : public std::runtime_error {
public:
    explicit XlsError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) { }
    const QString& message() const { return message_; }

private:
    QString message_;
};

}   // namespace xls
