#pragma once
// Draws the interface: every enabled root canvas, in ascending sortingOrder,
// over whatever the render target holds. The interface pass calls Render in
// Phase::Render after the 3D renderer (system order 1000), into the screen;
// without a GPU context it does nothing.
//
// One shader draws everything; quads are batched in draw order and a batch
// ends only where the texture changes (shapes need none and join any batch).

namespace engine::ui {

struct UiRenderStats {
    int canvases = 0;
    int graphics = 0;
    int quads = 0;
    int drawCalls = 0;
};

class UiRenderer {
  public:
    // Lays out and draws all canvases into the current render target.
    static void Render();
    // Counters of the last Render.
    static const UiRenderStats& stats();
    // Off: the interface pass skips drawing (layout and events go on).
    static bool enabled();
    static void SetEnabled(bool on);
};

}  // namespace engine::ui
