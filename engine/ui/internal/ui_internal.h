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

class Button;
class Canvas;
class Graphic;
class PortraitRect;
struct UiGpu;

// What the keyboard and gamepad menu navigation keeps between frames.
struct FocusState {
    Ref<Button> focused;
    bool highlight = false;  // the outline is drawn
    bool tookInput = false;  // this frame
    bool enabled = true;
    Vec2 heldDirection{0, 0};  // the direction held down, (0, 0) when none
    float repeatAt = 0;        // [Units: s] unscaled time of the next repeat
};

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
    // Enabled elements with a portrait layout, switched before every layout.
    std::vector<Ref<PortraitRect>> portraitRects;
    std::unordered_map<int, PointerEventData> pointers;
    float dragThreshold = 10;
    FocusState focus;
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

// The focused button's graphic while its outline is drawn, else nullptr.
Graphic* FocusOutlineGraphic();

// Horizontal layout groups alive in the process: with none, the interface pass
// need not look for them in every element.
int LiveLayoutGroups();

// Screen box of a RectTransform's corners through `cam` (min.x, min.y, max.x, max.y).
Vec4 ScreenBox(const class RectTransform& rt, const Camera* cam);

}  // namespace engine::ui
