#pragma once
#include "platform/text/failure.h"
#include <QString>

namespace db {

// The one failure type of the data layer: the client's or server's text, unchanged.
class DbError : public text::Failure {
public:
    explicit DbError(const QString& message, unsigned int code = 0) : text::Failure(message), code_(code) { }
    unsigned int code() const { return code_; }

private:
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
class Cancelled : public text::Failure {
public:
    Cancelled() : text::Failure(QStringLiteral("The statement was stopped by the user")) { }
};

}   // namespace db
