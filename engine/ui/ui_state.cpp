/*
 * Ties the interface to the frame loop and prepares what is drawn. The constructor registers one
 * system that lays out the canvases and then hands out pointer, scroll and focus input, and
 * another that selects the screen as target and calls UiRenderer::Render. Render comes back here
 * for LayOutAll and then CollectItems, which walks each root canvas into a flat list in paint
 * order. The canvas and portrait lists hold references that can go dead, so they are purged before
 * use.
 */
#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/gpu/graphics.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/focus_navigation.h"
#include "engine/ui/graphic.h"
#include "engine/ui/internal/ui_gpu.h"
#include "engine/ui/internal/ui_internal.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/portrait_rect.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine::ui {

namespace {
// After the 3D renderer's systems, which keep to lower orders.
constexpr int kRenderOrder = 1000;
// After back ends that feed engine::Input from an Input-phase system.
constexpr int kInputOrder = 100;

// A parent is arranged before its children, so a nested group starts from the place its parent has
// just given it.
void ArrangeTree(GameObject& go) {
    if (!go.activeInHierarchy()) return;
    if (auto* group = go.GetComponent<HorizontalLayoutGroup>())
        if (group->enabled()) group->Arrange();
    for (int i = 0; i < go.childCount(); ++i) ArrangeTree(*go.GetChild(i));
}

// Walks depth first: an element is listed before its children, and so painted under them, and
// later siblings come over earlier ones. The clip is passed by value, so a mask affects its own
// object and descendants but not its siblings.
void Collect(GameObject& go, Canvas* root, bool clipped, Vec4 clip, const Camera* cam,
             std::vector<UiDrawItem>& out) {
    // activeSelf is enough, as the walk starts at an active canvas and never goes below an
    // inactive object.
    if (!go.activeSelf()) return;
    if (auto* mask = go.GetComponent<RectMask2D>(); mask && mask->enabled()) {
        if (auto* rt = go.GetComponent<RectTransform>()) {
            const Vec4 box = ScreenBox(*rt, cam);
            if (clipped) {
                // Nested masks intersect: {0, 0, 100, 100} with a box of {50, 20, 200, 80} leaves
                // {50, 20, 100, 80}.
                clip = {std::max(clip.x, box.x), std::max(clip.y, box.y), std::min(clip.z, box.z),
                        std::min(clip.w, box.w)};
            } else {
                clip = box;
            }
            clipped = true;
        }
    }
    // Every element of every canvas, several times a frame: the list keeps its
    // storage (it is done with before the children are gone through).
    static thread_local std::vector<Graphic*> graphics;
    go.GetComponents(graphics);
    for (Graphic* g : graphics)
        if (g->enabled()) out.push_back({g, root, clipped, clip});
    for (int i = 0; i < go.childCount(); ++i)
        Collect(*go.GetChild(i), root, clipped, clip, cam, out);
}
}  // namespace

// The upright box around the projected corners, as min x, min y, max x, max y. A rotated mask
// therefore clips to its bounding box, not to its tilted edges.
Vec4 ScreenBox(const RectTransform& rt, const Camera* cam) {
    Vec3 corners[4];
    rt.GetWorldCorners(corners);
    Vec2 lo(1e30f), hi(-1e30f);
    for (const Vec3& c : corners) {
        const Vec2 p = RectTransformUtility::WorldToScreenPoint(cam, c);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x, hi.y};
}

UiState::UiState() {
    auto& rt = Runtime::Current();
    inputSystem = rt.AddSystem(
        Phase::Input, [this] { DispatchFrameInput(); }, kInputOrder);
    renderSystem = rt.AddSystem(
        Phase::Render,
        [this] {
            // Tested before the target is switched, so a disabled interface leaves the render
            // target as it was.
            if (!renderEnabled) return;
            // Cameras may leave their target texture current; the interface goes on the screen.
            Graphics::SetRenderTarget(nullptr);
            UiRenderer::Render();
        },
        kRenderOrder);
}

UiState::~UiState() = default;

UiState& UiState::Get() {
    return Runtime::Current().GetService<UiState>();
}

// Unlike Get, this may be called when there is no current Runtime; it then returns null.
UiState* UiState::Find() {
    return Runtime::HasCurrent() ? Runtime::Current().FindService<UiState>() : nullptr;
}

std::vector<Canvas*> UiState::SortedRoots() {
    // Dead references go first, since the loop below uses each pointer without a null test.
    std::erase_if(canvases, [](const Ref<Canvas>& c) { return !c; });
    std::vector<Canvas*> roots;
    for (auto& ref : canvases) {
        Canvas* c = ref.Get();
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    }
    // Stable, so canvases of equal sortingOrder keep their order in the list and do not swap from
    // frame to frame.
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder() < b->sortingOrder();
    });
    return roots;
}

void UiState::LayOutAll() {
    const Vec2 screen = Input::screenSize();
    std::erase_if(portraitRects, [](const Ref<PortraitRect>& p) { return !p; });
    for (const Ref<PortraitRect>& p : portraitRects) p->Apply(screen);
    for (Canvas* c : SortedRoots()) {
        c->LayOutRoot(screen);
        // The walk is skipped when no layout group is alive. It comes before UpdateTree so that
        // children moved by a group are updated in the same pass.
        if (LiveLayoutGroups() > 0) ArrangeTree(*c->gameObject());
        RectTransform::UpdateTree(*c->gameObject());
    }
}

std::vector<UiDrawItem> UiState::CollectItems() {
    std::vector<UiDrawItem> items;
    for (Canvas* c : SortedRoots())
        Collect(*c->gameObject(), c, false, {}, c->eventCamera(), items);
    return items;
}

void UiState::DispatchFrameInput() {
    // Laid out first, so events are matched against where elements are now.
    LayOutAll();
    // Copied: a handler may feed more input while this runs.
    const std::vector<PointerEvent> events = Input::pointerEvents();
    for (const PointerEvent& e : events) EventSystem::ProcessPointer(e);
    if (const float steps = Input::mouseScrollDelta(); steps != 0)
        EventSystem::ProcessScroll(Input::mousePosition(), steps);
    FocusNavigation::Process();
}

}  // namespace engine::ui
