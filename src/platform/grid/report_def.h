#pragma once
// moved to the report layer
#include "report/report_def.h"
