#pragma once
// Text forms of saved values: JSON text for records that have no store entry
// type of their own, and the plain text of list elements.

#include <charconv>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace game {

template <class T>
std::string ValueToJsonText(const T& v) {
    return nlohmann::json(v).dump();
}

// Rebuilds `out` from JSON text; false (and a warning naming `key`) when the text
// does not hold a T, leaving `out` as it was.
template <class T>
bool ValueFromJsonText(const std::string& text, T& out, const std::string& key) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    // A number beyond an int's range would convert with undefined behaviour.
    std::string why;
    if (!j.is_discarded() && engine::NumbersWithinDocumentLimits(j, why)) {
        try {
            out = j.template get<T>();
            return true;
        } catch (const std::exception&) {
        }
    }
    engine::Log::Warning("Saved value '{}' is not readable; keeping its default", key);
    return false;
}

template <class T>
std::string ElementToText(const T& v) {
    if constexpr (std::is_same_v<T, std::string>)
        return v;
    else if constexpr (std::is_same_v<T, bool>)
        return v ? "True" : "False";
    else if constexpr (std::is_arithmetic_v<T>)
        return fmt::format("{}", v);
    else
        return ValueToJsonText(v);
}

// The standard text-to-value conversion of one list piece; false when it fails.
template <class T>
bool ElementFromText(const std::string& s, T& out) {
    if constexpr (std::is_same_v<T, std::string>) {
        out = s;
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (s == "True" || s == "true") return out = true, true;
        if (s == "False" || s == "false") return out = false, true;
        return false;
    } else if constexpr (std::is_integral_v<T>) {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    } else if constexpr (std::is_floating_point_v<T>) {
        try {
            size_t used = 0;
            out = static_cast<T>(std::stod(s, &used));
            return used == s.size();
        } catch (const std::exception&) {
            return false;
        }
    } else {
        auto j = nlohmann::json::parse(s, nullptr, false);
        std::string why;
        if (j.is_discarded() || !engine::NumbersWithinDocumentLimits(j, why)) return false;
        try {
            out = j.template get<T>();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
}

}  // namespace game
