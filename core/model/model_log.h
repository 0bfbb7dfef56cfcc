#pragma once

#include "core/services/log.h"

#include <string>

namespace qtr {

// One line to the process-wide log, taken afresh; nothing when no log is installed.
inline void model_log(enumSeverityLevel level, const std::wstring& text) {
    if (auto log = get_Log())
        log->Add(level, text);
}

} // namespace qtr
