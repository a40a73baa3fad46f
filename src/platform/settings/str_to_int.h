#pragma once
#include "platform/text/failure.h"
#include <QString>
#include <stdexcept>

namespace settings {

// Text to a 32-bit integer as the original platform converts it: leading blanks, an optional
// sign, then decimal digits or "$"/"0x"-prefixed hexadecimal; nothing may follow.
// Anything else, or a value out of range, throws "'<text>' is not a valid integer value".
int strToInt(const QString& text);

// A TCP port: strToInt, then 1..65535; outside that throws a message naming the value
// (never wrapped into range).
int portNumber(const QString& text);

class ConvertError : public text::Failure {
public:
    using text::Failure::Failure;
};

}   // namespace settings
