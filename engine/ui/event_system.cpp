/*
 * Turns pointer and wheel input into handler calls on interface objects. A hit test lays the
 * canvases out, collects their draw items and walks them from last drawn to first until one
 * catches the point. Held pointers are kept by id in UiState: a down creates the entry, drags
 * update it, and an up removes it before its handlers run. A drag or up with no entry is dropped.
 * Handlers work on a local copy of the pointer's data, so removing the entry while they run does
 * not pull the data from under them.
 */
#include "engine/ui/event_system.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/internal/ui_internal.h"

namespace engine::ui {

namespace {
// A null camera alone does not mean a miss, since overlay canvases have none; a null object does.
struct Hit {
    GameObject* object = nullptr;
    Camera* camera = nullptr;
};

// The clip holds minimum x, minimum y, maximum x, maximum y. The upper edges are excluded, so of
// two clips meeting at x = 100 only the right one takes a point there.
bool InsideClip(const UiDrawItem& item, const Vec2& p) {
    return !item.clipped ||
           (p.x >= item.clip.x && p.x < item.clip.z && p.y >= item.clip.y && p.y < item.clip.w);
}

// The element catches the pointer at `p`.
bool Catches(const UiDrawItem& item, const Vec2& p) {
    Graphic* g = item.graphic;
    // The element's own Raycast comes last and runs only for raycast targets whose clip holds the
    // point.
    return g->raycastTarget() && InsideClip(item, p) && g->Raycast(p, item.canvas->eventCamera());
}

// The topmost element of `items` (in drawing order) catching the pointer at `p`.
const UiDrawItem* TopItem(const std::vector<UiDrawItem>& items, const Vec2& p) {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (Catches(*it, p)) return &*it;
    return nullptr;
}

Hit Top(const Vec2& p) {
    auto& ui = UiState::Get();
    // Laid out again for each test, so changes made by an earlier handler count in the next one.
    ui.LayOutAll();
    const auto items = ui.CollectItems();
    const UiDrawItem* top = TopItem(items, p);
    if (!top) return {};
    return {top->graphic->gameObject(), top->canvas->eventCamera()};
}

// Finishes a press in the order up, click, end of drag. The callers have already erased the
// pointer from UiState and pass their own copy.
void Release(PointerEventData& d, const Vec2& position) {
    d.delta = position - d.position;
    d.position = position;
    const Hit hit = Top(position);
    d.pointerCurrentRaycast = hit.object;
    d.enterEventCamera = hit.camera;
    GameObject* press = d.pointerPress.Get();
    ExecuteEvent<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // The click handler is looked up from whatever lies under the pointer now, so a release over a
    // child, such as a label on the pressed button, still resolves to the button and clicks.
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(hit.object);
    if (press && press == clickHandler && d.eligibleForClick)
        ExecuteEvent<IPointerClickHandler>(press,
                                           [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (GameObject* drag = d.pointerDrag.Get(); drag && d.dragging)
        ExecuteEvent<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    // Cleared after the handlers, so that OnEndDrag still sees the drag as running.
    d.dragging = false;
}
}  // namespace

float EventSystem::pixelDragThreshold() {
    return UiState::Get().dragThreshold;
}
void EventSystem::SetPixelDragThreshold(float px) {
    UiState::Get().dragThreshold = std::max(0.0f, px);
}

std::vector<RaycastResult> EventSystem::RaycastAll(const Vec2& p) {
    auto& ui = UiState::Get();
    ui.LayOutAll();
    const auto items = ui.CollectItems();
    std::vector<RaycastResult> out;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (Catches(*it, p)) out.push_back({it->graphic->gameObject(), it->graphic, it->canvas});
    return out;
}

GameObject* EventSystem::RaycastTop(const Vec2& p) {
    return Top(p).object;
}

std::vector<GameObject*> EventSystem::RaycastTop(std::span<const Vec2> points) {
    auto& ui = UiState::Get();
    ui.LayOutAll();
    const auto items = ui.CollectItems();
    // Points that hit nothing keep their nullptr, so out[i] always answers points[i].
    std::vector<GameObject*> out(points.size(), nullptr);
    for (std::size_t i = 0; i < points.size(); ++i)
        if (const UiDrawItem* top = TopItem(items, points[i])) out[i] = top->graphic->gameObject();
    return out;
}

void EventSystem::ProcessPointer(const PointerEvent& e) {
    auto& ui = UiState::Get();
    switch (e.phase) {
        case PointerPhase::Down: {
            if (auto it = ui.pointers.find(e.id); it != ui.pointers.end()) {
                // The back end lost an up: finish the old press first.
                PointerEventData old = it->second;
                ui.pointers.erase(it);
                // Released at its last known position, which makes the delta zero.
                Release(old, old.position);
            }
            PointerEventData d;
            d.pointerId = e.id;
            d.position = d.pressPosition = e.position;
            const Hit hit = Top(e.position);
            d.pointerCurrentRaycast = hit.object;
            d.rawPointerPress = hit.object;
            d.pressEventCamera = d.enterEventCamera = hit.camera;
            d.eligibleForClick = true;
            // An object with only a click handler gets no down, but it still becomes the pressed
            // object, so it can receive the up and the click.
            GameObject* pressed = GetEventHandler<IPointerDownHandler>(hit.object);
            if (pressed)
                ExecuteEvent<IPointerDownHandler>(
                    pressed, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
            else
                pressed = GetEventHandler<IPointerClickHandler>(hit.object);
            d.pointerPress = pressed;
            // Searched from the hit object rather than the pressed one, so a scrolling row can
            // take the drags of a button lying on it.
            GameObject* drag = GetEventHandler<IDragHandler>(hit.object);
            d.pointerDrag = drag;
            if (drag)
                ExecuteEvent<IInitializePotentialDragHandler>(
                    drag,
                    [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
            // Stored after the handlers, which keeps what they changed in d, such as
            // useDragThreshold.
            ui.pointers[e.id] = d;
            break;
        }
        case PointerPhase::Drag: {
            auto it = ui.pointers.find(e.id);
            if (it == ui.pointers.end()) return;  // pressed before anything could see it
            PointerEventData d = it->second;
            d.delta = e.position - d.position;
            d.position = e.position;
            const Hit hit = Top(e.position);
            d.pointerCurrentRaycast = hit.object;
            d.enterEventCamera = hit.camera;
            GameObject* drag = d.pointerDrag.Get();
            // Measured in a straight line from the press, not along the path. With the threshold
            // at 10, a press at (100, 100) starts dragging at (106, 108), exactly 10 px away.
            if (drag && !d.dragging &&
                (!d.useDragThreshold ||
                 glm::length(d.position - d.pressPosition) >= ui.dragThreshold)) {
                ExecuteEvent<IBeginDragHandler>(drag,
                                                [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
                // Set after the call, so OnBeginDrag sees dragging still false.
                d.dragging = true;
                GameObject* press = d.pointerPress.Get();
                if (press && press != drag) {
                    ExecuteEvent<IPointerUpHandler>(
                        press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
                    d.eligibleForClick = false;
                    // With the pressed object gone from the data, Release sends it neither a
                    // second up nor a click.
                    d.pointerPress.Reset();
                    d.rawPointerPress.Reset();
                }
            }
            // Read again because OnBeginDrag may have replaced or destroyed the target. The event
            // that begins a drag also delivers its first OnDrag.
            drag = d.pointerDrag.Get();
            if (drag && d.dragging && d.delta != Vec2(0, 0))
                ExecuteEvent<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
            // A handler may have reset the pointers (a scene switch).
            if (auto again = ui.pointers.find(e.id); again != ui.pointers.end()) again->second = d;
            break;
        }
        case PointerPhase::Up: {
            auto it = ui.pointers.find(e.id);
            if (it == ui.pointers.end()) return;
            PointerEventData d = it->second;
            // Erased first, so a handler calling GetPointer finds this pointer no longer down.
            ui.pointers.erase(it);
            Release(d, e.position);
            break;
        }
    }
}

void EventSystem::ProcessScroll(const Vec2& p, float steps) {
    // Wheel data is made for this one event and does not touch a held pointer's entry.
    PointerEventData d;
    d.position = p;
    d.scrollDelta = steps;
    const Hit hit = Top(p);
    d.pointerCurrentRaycast = hit.object;
    d.enterEventCamera = d.pressEventCamera = hit.camera;
    GameObject* target = GetEventHandler<IScrollHandler>(hit.object);
    ExecuteEvent<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(d); });
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
    // A held pointer answers from the hit stored at its last event, without a new hit test.
    if (const PointerEventData* d = GetPointer(pointerId))
        return static_cast<bool>(d->pointerCurrentRaycast);
    return pointerId == 0 && RaycastTop(Input::mousePosition()) != nullptr;
}

const PointerEventData* EventSystem::GetPointer(int pointerId) {
    auto& ui = UiState::Get();
    auto it = ui.pointers.find(pointerId);
    // Points into UiState's map, so it must not be kept past the pointer's up or a reset.
    return it == ui.pointers.end() ? nullptr : &it->second;
}

void EventSystem::ResetPointers() {
    UiState::Get().pointers.clear();
}

}  // namespace engine::ui
