#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// The one failure type of the data layer: the client's or server's text, unchanged.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, unsigned int code = 0)
        : std::runtime_error(message.toStdString()), message_(message), code_(code)
    { }
    const QString& message() const { return message_; }
    unsigned int code() const { return code_; }

private:
    QString message_;
    unsigned int code_;
};

// The session could not be made (no server at the address, no answer, refused login or
// encryption): what runs next on the connection would wait and fail the same way.
class ConnectFailed : public DbError {
public:
    using DbError::DbError;
};

// A statement the user stopped while it ran: the handler ends there as after a failure, but
// there is nothing to tell the user that they do not already know.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("The statement was stopped by the user") { }
};

}   // namespace db
