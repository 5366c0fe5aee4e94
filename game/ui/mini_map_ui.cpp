/*
 * Connects the HUD's picture to the level's mini-map camera once, in Start, and lets callers
 * switch the frame on and off. If the frame, the picture or the camera's texture is missing, the
 * picture keeps what it had.
 */
#include "game/ui/mini_map_ui.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/ui/raw_image.h"
#include "game/camera/mini_map.h"

namespace game {

void MiniMapUI::Reflect(engine::Reflector& r) {
    r.Field("Container", Container);
}

void MiniMapUI::ShowMiniMap(bool s) {
    if (Container) Container->SetActive(s);
}

void MiniMapUI::Start() {
    if (!Container) return;
    auto* picture = Container->GetComponentInChildren<engine::ui::RawImage>(true);
    if (!picture) return;
    // The map camera of this level: the first rig in this scene's objects.
    MiniMap* map = nullptr;
    // Root order decides when a scene holds several maps, as the search ends at the first hit.
    // Maps in other loaded scenes are not considered.
    if (engine::Scene* scene = gameObject()->scene())
        for (engine::GameObject* root : scene->GetRootGameObjects())
            if ((map = root->GetComponentInChildren<MiniMap>(true))) break;
    if (!map || !map->Texture()) {
        engine::Log::Warning("MiniMapUI '{}': the level has no mini-map camera to show", name());
        return;
    }
    picture->SetTexture(map->Texture());
}

}  // namespace game
