#pragma once

#include "core/engine/result_save.h"

#include <string>

namespace qtr {

class IResultStore;

// The sentence of every save of a run that wrote nothing or not everything.
extern wchar_t const* const SAVE_FAILED_TEXT;

// The files a save of run `run_id` writes: a level's file as soon as any set of the run
// holds a value of that level, so that no grid's rows are dropped; never the cell file.
SSaveLevels run_SaveLevels(IResultStore& store, int run_id, bool adj);

enum class enumBaseCheck {
    FREE,    // none of the five result names exists
    TAKEN,   // some exists: the user decides
    REFUSED, // the folder cannot take results; its problems are logged
};

// Looks at a chosen base before anything is written. A path the file system cannot
// examine throws, as the result paths do.
enumBaseCheck check_SaveBase(std::wstring const& base);

// Writes every result set of the run of the set at store index `index` under `base`,
// replacing existing files and keeping no backups. Logs what was not written; answers
// false when the user must be told.
bool write_Run(IResultStore& store, int index, std::wstring const& base, bool adj);

} // namespace qtr
