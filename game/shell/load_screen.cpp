/*
 * Publishes the latest constructed loading cover through Instance and hides it by deactivating its
 * object.
 */
#include "game/shell/load_screen.h"

#include "engine/core/game_object.h"

namespace game {

engine::Ref<LoadScreen> LoadScreen::Instance;

LoadScreen::LoadScreen() {
    Instance = this;
}

void LoadScreen::Hide() {
    if (gameObject()) gameObject()->SetActive(false);
}

}  // namespace game
