#pragma once
#include <QString>
#include <stdexcept>

namespace text {

// What every failure the program reports carries: the message as the user is to read it (the
// program's own words in Thai, the server's or the system's words as they gave them), kept as
// text rather than bytes. The types under it say where it came from, for the few who handle
// one kind differently; everyone else shows message().
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& message) : std::runtime_error(message.toStdString()), message_(message) { }
    const QString& message() const { return message_; }

private:
    QString message_;
};

}   // namespace text
