#include "engine/serial/json_text.h"

#include "engine/core/log.h"
#include "engine/serial/internal/serial_internal.h"

namespace engine::json_text_detail {

std::string Dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool Parse(std::string_view text, Json& out, std::string& error) {
    serial_detail::JsonError e;
    if (!serial_detail::ParseJson(text, out, e, false)) {
        error = fmt::format("line {}, column {}: {}", e.line, e.column, e.message);
        return false;
    }
    // Records convert their numbers on their own; none may lie beyond an int's range.
    return NumbersWithinDocumentLimits(out, error);
}

void ReportToJsonFailure(const char* what) {
    Log::Error("A value could not be turned into JSON text: {}", what);
}

}  // namespace engine::json_text_detail
