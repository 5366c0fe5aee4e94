/*
 * Converts the map's entries to and from JSON and searches them in order, by state or by name.
 */
#include "game/characters/anim_data.h"

#include "engine/core/log.h"

namespace game {

void to_json(nlohmann::json& j, const AnimState& s) {
    j = nlohmann::json::object();
    j["State"] = s.State;
    j["AnimName"] = s.AnimName;
}

void from_json(const nlohmann::json& j, AnimState& s) {
    if (!j.is_object()) throw std::runtime_error("an AnimState is an object, not " + j.dump());
    // A misspelt key throws instead of quietly leaving a default.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "State" && it.key() != "AnimName")
            throw std::runtime_error("unknown AnimState key '" + it.key() + "'");
    // Filled apart and moved at the end, so a value that fails to convert leaves `s` untouched; a
    // missing key keeps Idle or an empty name.
    AnimState out;
    if (auto it = j.find("State"); it != j.end()) out.State = it->get<StickmanState>();
    if (auto it = j.find("AnimName"); it != j.end()) out.AnimName = it->get<std::string>();
    s = std::move(out);
}

std::string AnimData::GetAnimName(StickmanState state) const {
    for (const AnimState& s : animStates)
        if (s.State == state) return s.AnimName;
    engine::Log::Error("Нету анимации для стейта {}", ToString(state));
    return animStates.empty() ? std::string() : animStates.front().AnimName;
}

// If Walk and Run share one name, it maps back to whichever is listed first.
StickmanState AnimData::GetAnimState(const std::string& name) const {
    for (const AnimState& s : animStates)
        if (s.AnimName == name) return s.State;
    return StickmanState::Idle;
}

void AnimData::Reflect(engine::Reflector& r) {
    r.Field("animStates", animStates);
}

}  // namespace game
