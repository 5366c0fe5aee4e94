#pragma once
// Hides chosen renderers and objects while its object's position lies in fog:
// first one second after its first frame and then every second, it asks the
// fog manager (IsPositionInFog) and enables every renderer of m_RenderersToHide
// and activates every object of m_ObjectsToHide exactly when the position is
// not in fog. Between checks they keep their last state. Without a manager it
// hides nothing.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine {
class MeshRenderer;
}  // namespace engine

namespace game {

class FogHideComponent : public engine::Component {
  public:
    std::vector<engine::Ref<engine::MeshRenderer>> m_RenderersToHide;  // may be empty
    std::vector<engine::Ref<engine::GameObject>> m_ObjectsToHide;      // may be empty

    void CheckIfInFog();
    // Shows every listed renderer and object again, whatever the fog (for a
    // model leaving the fog's rule, before its component is destroyed).
    void Reveal();

    void Reflect(engine::Reflector& r) override;
    void Start() override;

  private:
    void Show(bool visible);
};

}  // namespace game
