#pragma once
#include "platform/text/failure.h"
#include <QString>

namespace xls {

// The one failure type of the export layer; the text names the file and the reason.
class XlsError : public text::Failure {
public:
    using text::Failure::Failure;
};

}   // namespace xls
