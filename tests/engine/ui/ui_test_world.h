#pragma once
// A tiny interface world for the tests: a runtime, a scene, one
// screen-overlay canvas at scale 1 over a 1280 x 720 screen, elements made in
// code and pointer events fed through engine::Input.

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine::uitest {

using namespace engine::ui;

struct ElementDef {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
};

class UiWorld {
  public:
    explicit UiWorld(Vec2 screen = {1280, 720}) {
        Log::SetStderr(false);
        Input::SetScreenSize(screen);
        scene = SceneManager::CreateScene("UiTest");
        root = scene->CreateObject("Canvas");
        root->AddComponent<RectTransform>();
        canvas = root->AddComponent<Canvas>();
        canvas->SetScaleMode(ScaleMode::ConstantPixelSize);
    }
    ~UiWorld() { Log::SetStderr(true); }

    // An element with a rectangle (and, with `image`, a white Image to catch the pointer).
    GameObject* Element(GameObject* parent, const std::string& name, const ElementDef& d,
                        bool image = true) {
        GameObject* go = parent->CreateChild(name);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchors(d.anchorMin, d.anchorMax);
        rt->SetPivot(d.pivot);
        rt->SetSizeDelta(d.size);
        rt->SetAnchoredPosition(d.position);
        if (image) go->AddComponent<ui::Image>();
        return go;
    }

    // One frame carrying one pointer event.
    void Pointer(PointerPhase phase, Vec2 position, int id = 0) {
        Input::NewFrame();
        Input::PushPointer({id, phase, position});
        rt.Step(0.02f);
    }
    void Frame() {
        Input::NewFrame();
        rt.Step(0.02f);
    }

    Runtime rt;
    Scene* scene = nullptr;
    GameObject* root = nullptr;
    Canvas* canvas = nullptr;
};

inline RectTransform* RT(GameObject* go) {
    return go->GetComponent<RectTransform>();
}

}  // namespace engine::uitest
