#pragma once
// Private to engine/ui: the per-runtime interface state shared by canvases,
// the event system and the renderer.

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_renderer.h"

namespace engine::ui {

class Canvas;
class Graphic;
struct UiGpu;

// One element in draw order, with what the renderer and the hit tests need.
struct UiDrawItem {
    Graphic* graphic;
    Canvas* canvas;  // root canvas
    bool clipped;    // below a RectMask2D
    Vec4 clip;       // [Units: px] screen box min.x, min.y, max.x, max.y
};

struct UiState : Runtime::Service {
    UiState();
    ~UiState() override;
    static UiState& Get();  // creates it (and the interface pass) on first use
    static UiState* Find();

    // Enabled root and nested canvases, in the order they were enabled.
    std::vector<Ref<Canvas>> canvases;
    std::unordered_map<int, PointerEventData> pointers;
    float dragThreshold = 10;
    bool renderEnabled = true;
    UiRenderStats stats;
    std::unique_ptr<UiGpu> gpu;
    int inputSystem = 0, renderSystem = 0;

    // Root canvases sorted for drawing (lowest sortingOrder first).
    std::vector<Canvas*> SortedRoots();
    // Lays out every root canvas for the current screen.
    void LayOutAll();
    // Every drawable element of the root canvases, in draw order.
    std::vector<UiDrawItem> CollectItems();
    void DispatchFrameInput();
};

// Horizontal layout groups alive in the process: with none, the interface pass
// need not look for them in every element.
int LiveLayoutGroups();

// Screen box of a RectTransform's corners through `cam` (min.x, min.y, max.x, max.y).
Vec4 ScreenBox(const class RectTransform& rt, const Camera* cam);

}  // namespace engine::ui
