#pragma once
// Pointer events for interface elements, sent the way touch screens expect:
//
// - down: to the first object, from the topmost element under the pointer up
//   through its ancestors, with an IPointerDownHandler (else the first with an
//   IPointerClickHandler); it becomes the pointer's pressed object;
// - drag: to the first object up from the pressed element with an
//   IDragHandler, once the pointer has moved pixelDragThreshold pixels from
//   where it went down (a handler may lift the threshold in
//   OnInitializePotentialDrag); it keeps receiving drags wherever the pointer
//   goes. When the drag starts on another object than the pressed one (a
//   scrolling row under a button), the pressed object gets its up and loses
//   its click;
// - up: to the pressed object, then a click when the pointer is still over
//   it, then the end of the drag.
//
// Handlers are components that inherit the interfaces below; only components
// that are active and enabled receive events. Each pointer id (mouse, every
// finger) is tracked on its own. Every frame the interface pass sends the
// frame's engine::Input pointer events in order, and the wheel to the
// IScrollHandler under the mouse.

#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/platform/input.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace engine::ui {

class Canvas;
class Graphic;

struct PointerEventData {
    int pointerId = 0;
    Vec2 position{0, 0};                    // [Units: px] origin bottom left
    Vec2 delta{0, 0};                       // movement since the previous event of this pointer
    Vec2 pressPosition{0, 0};               // where the pointer went down
    float scrollDelta = 0;                  // wheel steps (IScrollHandler only), up positive
    Ref<GameObject> pointerPress;           // received the down; empty after a stolen press
    Ref<GameObject> rawPointerPress;        // topmost element under the pointer at the down
    Ref<GameObject> pointerDrag;            // receives the drags
    Ref<GameObject> pointerCurrentRaycast;  // topmost element under the pointer now
    // The camera of the canvas hit at the down / now (nullptr: an overlay canvas).
    // Valid during the call only.
    Camera* pressEventCamera = nullptr;
    Camera* enterEventCamera = nullptr;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& e) = 0;
};

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;  // the root canvas
};

class EventSystem {
  public:
    // [Units: px] [Limit: >= 0] default 10
    static float pixelDragThreshold();
    static void SetPixelDragThreshold(float px);

    // Every element under the screen point that catches the pointer, topmost
    // first (higher sorting order first, then later-drawn first).
    static std::vector<RaycastResult> RaycastAll(const Vec2& screenPoint);
    // The topmost one's object, or nullptr.
    static GameObject* RaycastTop(const Vec2& screenPoint);
    // The same for each of the points, the interface laid out and gathered
    // once for them all.
    static std::vector<GameObject*> RaycastTop(std::span<const Vec2> screenPoints);

    // Sends one pointer event now (the interface pass does this for Input's events).
    static void ProcessPointer(const PointerEvent& e);
    // Sends wheel steps to the IScrollHandler under the point.
    static void ProcessScroll(const Vec2& screenPoint, float steps);
    // An interface element that catches the pointer lies under it: under a
    // held pointer's last position, or for the mouse (id 0) under its position
    // while no button is held.
    static bool IsPointerOverGameObject(int pointerId = 0);
    // The state of a pointer that is down, or nullptr.
    static const PointerEventData* GetPointer(int pointerId);
    // Forgets every pointer without sending ups (a scene switch).
    static void ResetPointers();
};

// The first object, from `start` up through its ancestors, with an active and
// enabled component implementing T; nullptr when none.
template <class T>
GameObject* GetEventHandler(GameObject* start);
// Calls `fn` on every active and enabled component implementing T on `target`
// (exceptions are logged). Returns whether there was one.
template <class T, class Fn>
bool ExecuteEvent(GameObject* target, Fn&& fn);

}  // namespace engine::ui

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine::ui {

template <class T>
GameObject* GetEventHandler(GameObject* start) {
    for (GameObject* o = start; o; o = o->parent()) {
        if (!o->activeInHierarchy()) continue;
        for (int i = 0; i < o->componentCount(); ++i) {
            Component* c = o->GetComponentAt(i);
            if (c->isActiveAndEnabled() && dynamic_cast<T*>(c)) return o;
        }
    }
    return nullptr;
}

template <class T, class Fn>
bool ExecuteEvent(GameObject* target, Fn&& fn) {
    if (!target || !target->activeInHierarchy()) return false;
    std::vector<Ref<Component>> handlers;
    for (int i = 0; i < target->componentCount(); ++i) {
        Component* c = target->GetComponentAt(i);
        if (c->isActiveAndEnabled() && dynamic_cast<T*>(c)) handlers.emplace_back(c);
    }
    for (auto& ref : handlers) {
        Component* c = ref.Get();
        // An earlier handler may have disabled or destroyed this one.
        if (!c || !c->isActiveAndEnabled()) continue;
        try {
            fn(*dynamic_cast<T*>(c));
        } catch (const std::exception& ex) {
            Log::Error("Exception in a pointer handler on '{}': {}", target->name(), ex.what());
        } catch (...) {
            Log::Error("Exception in a pointer handler on '{}'", target->name());
        }
    }
    return !handlers.empty();
}

}  // namespace engine::ui
