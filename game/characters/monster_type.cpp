/*
 * Converts monster kinds to and from JSON. Names are written; a number or an exact name is read,
 * and both routes set the target only once the value is known to be valid.
 */
#include "game/characters/monster_type.h"

#include <stdexcept>
#include <string>

namespace game {

namespace {
// Searched by from_json, which compares against ToString, so each spelling is kept in one place.
constexpr MonsterType kAll[] = {MonsterType::M_1, MonsterType::M_2, MonsterType::M_3,
                                MonsterType::M_4, MonsterType::M_5};
}  // namespace

const char* ToString(MonsterType t) {
    switch (t) {
        case MonsterType::M_1:
            return "M_1";
        case MonsterType::M_2:
            return "M_2";
        case MonsterType::M_3:
            return "M_3";
        case MonsterType::M_4:
            return "M_4";
        case MonsterType::M_5:
            return "M_5";
    }
    return "?";
}

void to_json(nlohmann::json& j, const MonsterType& t) {
    j = ToString(t);
}

void from_json(const nlohmann::json& j, MonsterType& t) {
    if (j.is_number_integer()) {
        const auto v = j.get<int64_t>();
        // Values run one below the number in the name: 3 reads as M_4, while 5 is refused although
        // M_5 exists.
        if (v < 0 || v > 4)
            throw std::runtime_error("no MonsterType has the value " + std::to_string(v));
        t = static_cast<MonsterType>(v);
        return;
    }
    if (j.is_string()) {
        const auto name = j.get<std::string>();
        for (MonsterType m : kAll)
            if (name == ToString(m)) {
                t = m;
                return;
            }
    }
    throw std::runtime_error("not a MonsterType: " + j.dump());
}

}  // namespace game
