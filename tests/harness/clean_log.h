#pragma once
// What a run that should be clean logged at warning level or above, one line
// each ("[Warning] text"), for a test to expect empty. A line containing one of
// `allowed` is left out: only for lines the test provokes on purpose.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace testing_support {

inline std::string WarningsAndErrors(const engine::LogCapture& log,
                                     const std::vector<std::string_view>& allowed = {}) {
    std::string out;
    for (const engine::LogEntry& e : log.Entries()) {
        if (e.level == engine::LogLevel::Info) continue;
        bool isAllowed = false;
        for (std::string_view a : allowed) isAllowed |= e.text.find(a) != std::string::npos;
        if (!isAllowed) out += std::string("[") + engine::ToString(e.level) + "] " + e.text + "\n";
    }
    return out;
}

}  // namespace testing_support
