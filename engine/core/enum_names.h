#pragma once
// The names of an enumeration's values, as logs and content spell them. The
// enumeration lists them once, in a table beside it that argument-dependent
// lookup finds (a constexpr EnumNamesOf in the enumeration's namespace):
//
//   enum class DoorState { Open, Close };
//   constexpr auto EnumNamesOf(DoorState) {
//       using enum DoorState;
//       return engine::EnumNames<DoorState>("DoorState", {{Open, "Open"}, {Close, "Close"}});
//   }
//   using engine::ToString;  // so ToString(DoorState::Open) is found beside the enum
//
// Then ToString(e) gives the name, FromString<E>(name) the value, and nlohmann
// JSON reads and writes the name (reading also takes a listed value's integer;
// anything else is an error that names the enumeration and its names).

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

template <class E>
struct EnumName {
    E value;
    const char* name;
};

template <class E, std::size_t N>
struct EnumTable {
    const char* type = "";  // the enumeration's name in errors ("DoorState")
    std::array<EnumName<E>, N> entries{};
};

// The table of `type` from its {value, "Name"} pairs, in any order; no value and
// no name may appear twice.
template <class E, std::size_t N>
constexpr EnumTable<E, N> EnumNames(const char* type, const EnumName<E> (&entries)[N]) {
    EnumTable<E, N> t;
    t.type = type;
    for (std::size_t i = 0; i < N; ++i) t.entries[i] = entries[i];
    return t;
}

// An enumeration with a table.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    EnumNamesOf(e);
};

namespace enum_detail {
template <class E>
inline constexpr auto kTable = EnumNamesOf(E{});

constexpr bool Distinct(const auto& t) {
    for (std::size_t i = 0; i < t.entries.size(); ++i)
        for (std::size_t k = i + 1; k < t.entries.size(); ++k)
            if (t.entries[i].value == t.entries[k].value ||
                std::string_view(t.entries[i].name) == t.entries[k].name)
                return false;
    return true;
}
}  // namespace enum_detail

// E's table: its type name and its {value, name} entries.
template <NamedEnum E>
constexpr const auto& NamesOf() {
    static_assert(enum_detail::Distinct(enum_detail::kTable<E>),
                  "an enum table lists a value or a name twice");
    return enum_detail::kTable<E>;
}

// The name of `e` ("Open"); "?" for a value its table does not list.
template <NamedEnum E>
constexpr const char* ToString(E e) {
    for (const auto& entry : NamesOf<E>().entries)
        if (entry.value == e) return entry.name;
    return "?";
}

// The value named `name` (exact spelling); empty when no value has that name.
template <NamedEnum E>
constexpr std::optional<E> FromString(std::string_view name) {
    for (const auto& entry : NamesOf<E>().entries)
        if (name == entry.name) return entry.value;
    return std::nullopt;
}

// The listed value whose integer is `v`; empty when none is.
template <NamedEnum E>
constexpr std::optional<E> FromInteger(int64_t v) {
    for (const auto& entry : NamesOf<E>().entries)
        if (static_cast<int64_t>(entry.value) == v) return entry.value;
    return std::nullopt;
}

// "Open, Close": every name in table order, for messages.
template <NamedEnum E>
std::string NameList() {
    std::string out;
    for (const auto& entry : NamesOf<E>().entries) {
        if (!out.empty()) out += ", ";
        out += entry.name;
    }
    return out;
}

}  // namespace engine

// Content form of every NamedEnum: the value's name (an unlisted value is written
// as its integer). Reading throws std::runtime_error for anything but a listed
// name or a listed value's integer.
namespace nlohmann {
template <engine::NamedEnum E>
struct adl_serializer<E, void> {
    template <class Json>
    static void to_json(Json& j, E e) {
        const char* name = engine::ToString(e);
        if (std::string_view(name) == "?")
            j = static_cast<int64_t>(e);
        else
            j = name;
    }
    template <class Json>
    static void from_json(const Json& j, E& e) {
        const char* type = engine::NamesOf<E>().type;
        if (j.is_number_integer()) {
            if (auto v = engine::FromInteger<E>(j.template get<int64_t>())) {
                e = *v;
                return;
            }
            throw std::runtime_error("no " + std::string(type) + " has the value " + j.dump());
        }
        if (j.is_string())
            if (auto v =
                    engine::FromString<E>(j.template get_ref<const typename Json::string_t&>())) {
                e = *v;
                return;
            }
        throw std::runtime_error("unknown " + std::string(type) + " " + j.dump() + " (one of " +
                                 engine::NameList<E>() + ")");
    }
};
}  // namespace nlohmann
