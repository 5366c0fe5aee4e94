#pragma once
// How a component answers the events of the clips its object plays: it names
// some of its operations, and an animation event of that name calls them.
//
//   class Stickmen : public Component, public AnimationEventReceiver {
//     public:
//       Stickmen() { AddAnimationEvent("AttackEvent", [this] { AttackEvent(); }); }
//   };
//
// An Animator (or LegacyAnimation) delivers each event to every enabled
// component of its own object that registered the name. Register in the
// constructor: copies of an object are made by constructing new components.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class AnimationEventReceiver {
  public:
    virtual ~AnimationEventReceiver() = default;

    // Runs the operations registered under `name`; false when there are none.
    bool ReceiveAnimationEvent(std::string_view name) {
        bool any = false;
        for (auto& [n, op] : operations_)
            if (n == name) {
                op();
                any = true;
            }
        return any;
    }

  protected:
    // Names `op` as this component's operation `name`.
    void AddAnimationEvent(std::string name, std::function<void()> op) {
        operations_.emplace_back(std::move(name), std::move(op));
    }

  private:
    std::vector<std::pair<std::string, std::function<void()>>> operations_;
};

}  // namespace engine
