#pragma once
// The file layer's failures in the export layer's own type, for the writers of this folder.
#include "platform/files/safe_file.h"
#include "platform/xls/xls_error.h"

namespace xls {

// Runs `f`; a files::FileError becomes an XlsError of the same text. A closed pipe stays
// files::BrokenPipe: it is not worth a message.
template <class F> decltype(auto) reportingFileErrors(F&& f)
{
    try {
        return f();
    } catch (const files::BrokenPipe&) {
        throw;
    } catch (const files::FileError& e) {
        throw XlsError(e.message());
    }
}

}   // namespace xls
