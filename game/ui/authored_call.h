#pragma once
// Calls an interface event makes that are bound in a scene file rather than by
// code: each names a component of the scene and one of the parameterless
// actions its type offers. In a scene file a list of them reads
//   "OnUseStart": [{"target": {"path": "MainUI/HoldToMove", "component": "HoldToMove"},
//                   "action": "EndTutor"}]
// (the target names its component, as an object alone would stand for its
// first one). Types offer actions through AuthoredActions::Register, next to
// their type registration.

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"

namespace game {

struct AuthoredCall {
    engine::Ref<engine::Component> target;  // may be empty (then nothing is called)
    std::string action;                     // an action the target's type offers
};

class AuthoredActions {
  public:
    // Offers `fn` of T under `name` (the same name may be offered by other types).
    template <class T>
    static void Register(const std::string& name, void (T::*fn)()) {
        Add(typeid(T), name, [fn](engine::Component& c) { (static_cast<T&>(c).*fn)(); });
    }
    // Runs the call. False, with an error in the log naming `owner`, when the
    // target is gone or its type offers no such action.
    static bool Invoke(const AuthoredCall& call, const engine::Component& owner);
    // Runs every call of the list in order.
    static void InvokeAll(const std::vector<AuthoredCall>& calls, const engine::Component& owner);

  private:
    static void Add(std::type_index type, const std::string& name,
                    std::function<void(engine::Component&)> fn);
};

}  // namespace game

namespace nlohmann {
template <>
struct adl_serializer<game::AuthoredCall> {
    static void to_json(json& j, const game::AuthoredCall& c);
    static void from_json(const json& j, game::AuthoredCall& c);
};
}  // namespace nlohmann
