#include "game/ui/fps_switch.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/platform/input.h"
#include "game/ui/fps.h"

namespace game {

namespace {
bool g_showAtStart = false;
}  // namespace

void FPSSwitch::ShowAtStart(bool on) {
    g_showAtStart = on;
}

bool FPSSwitch::ShownAtStart() {
    return g_showAtStart;
}

void FPSSwitch::Step() {
    FPS* fps = display.Get();
    if (!fps) return;
    engine::GameObject* go = fps->gameObject();
    if (!go->activeSelf()) {
        // Detail is off while it shows first; it is set before the object is
        // shown, so the display's own enabling applies it.
        fps->showDetail = false;
        go->SetActive(true);
    } else if (!fps->showDetail) {
        fps->SetShowDetail(true);
    } else {
        go->SetActive(false);
    }
}

void FPSSwitch::Reflect(engine::Reflector& r) {
    r.Field("display", display);
}

void FPSSwitch::Awake() {
    FPS* fps = display.Get();
    if (fps) fps->gameObject()->SetActive(g_showAtStart);
}

void FPSSwitch::Update() {
    if (engine::Input::GetKeyDown(engine::Key::F3)) Step();
}

}  // namespace game
