#pragma once
#include "report/report_def.h"

namespace checks {

// Sex codes shown by their names, from the code table the cancer register uses.
inline table::LookupDef sexLookup()
{
    return {QStringLiteral("c_sex"), QStringLiteral("cancer_sex_id"), QStringLiteral("cancer_sex_name")};
}

inline report::LookupQueryDef sexQuery()
{
    return {QStringLiteral("c_sex"), QStringLiteral("c_sex.sql")};
}

}   // namespace checks
