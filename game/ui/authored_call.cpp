/*
 * Keeps one table from a component type and an action name to a function, and runs calls read from
 * JSON against it. Add fills the table; Invoke resolves a call's target, looks up its type
 * together with the action name and runs the entry on it. Reading JSON checks the shape of a call
 * but not that the action exists, so a misspelt name shows up only as a logged error when the call
 * runs.
 */
#include "game/ui/authored_call.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "engine/core/log.h"

namespace game {

namespace {
using Actions =
    std::map<std::pair<std::type_index, std::string>, std::function<void(engine::Component&)>>;
// Built on first use, so types that register during static initialisation find a constructed map.
Actions& Registry() {
    static Actions actions;
    return actions;
}
}  // namespace

void AuthoredActions::Add(std::type_index type, const std::string& name,
                          std::function<void(engine::Component&)> fn) {
    // Registering the same type and name again replaces the earlier function.
    Registry()[{type, name}] = std::move(fn);
}

bool AuthoredActions::Invoke(const AuthoredCall& call, const engine::Component& owner) {
    engine::Component* target = call.target.Get();
    if (!target) {
        engine::Log::Error("{} on '{}': the target of the call '{}' is gone", owner.TypeName(),
                           owner.name(), call.action);
        return false;
    }
    // The dereference makes typeid yield the object's dynamic type. The match is exact: an action
    // registered for a base class is not found on a derived object.
    const auto it = Registry().find({std::type_index(typeid(*target)), call.action});
    if (it == Registry().end()) {
        engine::Log::Error("{} on '{}': {} on '{}' offers no action '{}'", owner.TypeName(),
                           owner.name(), target->TypeName(), target->name(), call.action);
        return false;
    }
    it->second(*target);
    return true;
}

void AuthoredActions::InvokeAll(const std::vector<AuthoredCall>& calls,
                                const engine::Component& owner) {
    // A call may change the list's owner; the list as it stood is run.
    const std::vector<AuthoredCall> copy = calls;
    // The result is ignored, so a call that returns false does not stop those after it.
    for (const AuthoredCall& c : copy) Invoke(c, owner);
}

}  // namespace game

namespace nlohmann {

void adl_serializer<game::AuthoredCall>::to_json(json& j, const game::AuthoredCall& c) {
    j = json::object();
    j["target"] = c.target;
    j["action"] = c.action;
}

void adl_serializer<game::AuthoredCall>::from_json(const json& j, game::AuthoredCall& c) {
    // With both keys present, a size of 2 rules out extra keys.
    if (!j.is_object() || !j.contains("target") || !j.contains("action") || j.size() != 2 ||
        !j["action"].is_string())
        throw std::runtime_error("a call is {\"target\": <component>, \"action\": \"Name\"}, not " +
                                 j.dump());
    c.target = j["target"].get<engine::Ref<engine::Component>>();
    c.action = j["action"].get<std::string>();
}

}  // namespace nlohmann
