#pragma once
#include "app/options.h"
#include "history/history.h"

namespace app {

// --history: the runs `store` keeps that match --check and --clinic, oldest first, as CSV or TSV
// on standard output: clinic, ran_at, check, title, rows (empty when the check failed), error,
// seconds. `checkNames` are the checks known now: --check NAME matches them whatever its case.
// Throws history::StoreError when the store cannot be read.
void printHistory(const Options& options, history::Store& store, const QStringList& checkNames);

}   // namespace app
