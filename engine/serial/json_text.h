#pragma once
// The JSON value serialiser: a plain record (or a list of them) to JSON text and
// back, for data stored as text (saved lists in the preference store). A record
// declares its fields for nlohmann-json:
//
//   struct LevelStat { int level = 0; float bestTime = 0; };
//   NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(LevelStat, level, bestTime)
//
// NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT instead lets stored text lack
// fields (they keep the record's defaults), which old saves need once a field is
// added. Neither function throws.

#include <string>
#include <string_view>

#include "engine/core/reflect.h"

namespace engine {

// Compact JSON text of `value`. Invalid UTF-8 in strings is replaced, non-finite
// floats are written as null; "null" (and an error log line) if the value's
// to_json throws.
template <class T>
std::string ToJsonText(const T& value);

// Parses `text` into `out`. On failure returns false, leaves `out` unchanged and
// sets `error` (when given) to what went wrong: bad JSON (with line and column),
// nesting deeper than 256 levels, a number beyond +-2147483647 (see
// NumbersWithinDocumentLimits), or a value of the wrong shape. Nothing is logged;
// the caller decides how bad a damaged value is.
template <class T>
bool FromJsonText(std::string_view text, T& out, std::string* error = nullptr);

namespace json_text_detail {
std::string Dump(const Json& j);
bool Parse(std::string_view text, Json& out, std::string& error);
void ReportToJsonFailure(const char* what);
}  // namespace json_text_detail

template <class T>
std::string ToJsonText(const T& value) {
    try {
        Json j = value;
        return json_text_detail::Dump(j);
    } catch (const std::exception& e) {
        json_text_detail::ReportToJsonFailure(e.what());
    } catch (...) {
        json_text_detail::ReportToJsonFailure("unknown exception");
    }
    return "null";
}

template <class T>
bool FromJsonText(std::string_view text, T& out, std::string* error) {
    std::string message;
    Json j;
    if (!json_text_detail::Parse(text, j, message)) {
        if (error) *error = std::move(message);
        return false;
    }
    try {
        T value = j.template get<T>();
        out = std::move(value);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    } catch (...) {
        if (error) *error = "unknown exception";
    }
    return false;
}

}  // namespace engine
