/*
 * Turns a pointer's drag, the keys or a gamepad stick into one input vector for the game. Pointer
 * events are filtered by the steering pointer's id and reach DragTo through the virtual
 * PointerDown and Drag. Update polls keys and stick only while no pointer steers, and aims DragTo
 * at a matching screen point, so both paths share the axis limit, dead zone and knob placement.
 * The stored input stays unsnapped; snapping happens on reading. Start finds the canvas whose
 * scale and camera DragTo uses.
 */
#include "game/ui/joystick.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/focus_navigation.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "game/world/game_script.h"

namespace game {

using engine::Vec2;
using engine::Vec3;

engine::Ref<Joystick> Joystick::Instance;

namespace {
Vec2 Normalised(Vec2 v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec2(0, 0);
}

// Angle in degrees between two vectors, 0..180; 0 when either has no length.
float Angle(Vec2 from, Vec2 to) {
    const float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denominator < 1e-15f) return 0;
    // Rounding can push the cosine slightly past 1, where acos gives NaN.
    const float d = std::clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
    return glm::degrees(std::acos(d));
}
}  // namespace

namespace {
void OnLevelStep(LevelStep step, const LevelInfo&) {
    // The step goes to the joystick that is Instance now, which need not be the one whose
    // constructor subscribed.
    Joystick* stick = Joystick::Instance.Get();
    if (!stick) return;
    if (step == LevelStep::InputShown) {
        stick->gameObject()->SetActive(true);
    } else if (step == LevelStep::InputStopped) {
        stick->SetEnabled(false);
        stick->gameObject()->SetActive(false);
    }
}
// A function rather than a stored pointer: Instance is looked up on each call, and the result is
// null when there is none.
InputReader* CurrentJoystick() {
    return Joystick::Instance.Get();
}
}  // namespace

Joystick::Joystick() {
    Instance = engine::Ref<Joystick>(this);
    // The scene's calls run from the events themselves, so every place that
    // raises them (finger, keys, pad) makes them.
    OnUseStart.Add(this, [this] { AuthoredActions::InvokeAll(onUseStartCalls, *this); });
    OnUseEnd.Add(this, [this] { AuthoredActions::InvokeAll(onUseEndCalls, *this); });
    InputReader::SetSource(&CurrentJoystick);
    // A free function subscribes by identity: once for every joystick made.
    GameScript::OnLevelStep.Remove(&OnLevelStep);
    GameScript::OnLevelStep.Add(&OnLevelStep);
}

void Joystick::StopReading() {
    SetEnabled(false);
}

float Joystick::Horizontal() const {
    return snapX ? SnapFloat(input.x, game::AxisOptions::Horizontal) : input.x;
}

float Joystick::Vertical() const {
    return snapY ? SnapFloat(input.y, game::AxisOptions::Vertical) : input.y;
}

Vec2 Joystick::Direction() const {
    return {Horizontal(), Vertical()};
}

Vec3 Joystick::Direction3D() const {
    return {Horizontal(), 0, Vertical()};
}

void Joystick::SetHandleRange(float value) {
    handleRange = std::abs(value);
}
void Joystick::SetDeadZone(float value) {
    deadZone = std::abs(value);
}

void Joystick::SetBackgroundActive(bool on) {
    if (background) background->gameObject()->SetActive(on);
}

void Joystick::Start() {
    // Passing the fields through their own setters makes a negative authored value positive.
    SetHandleRange(handleRange);
    SetDeadZone(deadZone);
    baseRect = engine::Ref<engine::ui::RectTransform>(
        gameObject()->GetComponent<engine::ui::RectTransform>());
    canvas =
        engine::Ref<engine::ui::Canvas>(gameObject()->GetComponentInParent<engine::ui::Canvas>());
    if (!canvas) engine::Log::Error("The Joystick is not placed inside a canvas");

    const Vec2 center(0.5f, 0.5f);
    // DragTo takes the base's position as its centre, which holds only with the pivot in the
    // middle.
    if (background) background->SetPivot(center);
    if (handle) {
        // With anchors and pivot centred, an anchored position of (0, 0) is the middle of the
        // base, as ClearInput expects.
        handle->SetAnchors(center, center);
        handle->SetPivot(center);
        handle->SetAnchoredPosition({0, 0});
    }
    if (!background || !handle)
        engine::Log::Error("The Joystick on '{}' has no background or handle", name());
}

void Joystick::OnPointerDown(engine::ui::PointerEventData& e) {
    if (pointerId_ >= 0 && pointerId_ != e.pointerId) {
        if (engine::ui::EventSystem::GetPointer(pointerId_)) return;  // another finger steers
        // The interface forgot the steering pointer (a scene switch): its use ends here.
        engine::ui::PointerEventData lost = e;
        // The copy carries the old pointer's id, so a PointerUp override sees the pointer whose
        // use ended and not the new one.
        lost.pointerId = pointerId_;
        pointerId_ = -1;
        PointerUp(lost);
    }
    pointerId_ = e.pointerId;
    PointerDown(e);
}

void Joystick::OnDrag(engine::ui::PointerEventData& e) {
    if (e.pointerId == pointerId_) Drag(e);
}

void Joystick::OnPointerUp(engine::ui::PointerEventData& e) {
    if (e.pointerId != pointerId_) return;
    // Cleared before PointerUp, so listeners of OnUseEnd already find no steering pointer.
    pointerId_ = -1;
    PointerUp(e);
}

void Joystick::PointerDown(engine::ui::PointerEventData& e) {
    if (desktopSteering_) {
        // A touch takes over from the keys: finish their use first.
        desktopSteering_ = false;
        // Ending the keys' use before OnUseStart keeps starts and ends paired for listeners.
        OnDesktopSteerEnd();
        OnUseEnd.Invoke();
        ClearInput();
    }
    OnUseStart.Invoke();
    // The press counts as a drag, so the knob goes to the finger before it has moved.
    Drag(e);
}

void Joystick::Drag(engine::ui::PointerEventData& e) {
    DragTo(e.position);
}

void Joystick::DragTo(Vec2 screenPosition) {
    cam.Reset();
    if (canvas && canvas->renderMode() == engine::ui::RenderMode::ScreenSpaceCamera)
        cam = engine::Ref<engine::Camera>(canvas->worldCamera());
    if (!background) return;
    const Vec2 position =
        engine::ui::RectTransformUtility::WorldToScreenPoint(cam.Get(), background->position());
    const Vec2 radius = background->rect().size() / 2.0f;
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    // The radius in screen pixels. For a base 200 units wide at scale 2 it is 200 pixels, so a
    // finger 100 pixels right of the centre gives an input of 0.5 and, with a handle range of 1, a
    // knob offset of 50 units.
    const Vec2 units = radius * scale;
    // A base of no size has no radius to measure against: that axis reads 0.
    input = {units.x != 0 ? (screenPosition.x - position.x) / units.x : 0.0f,
             units.y != 0 ? (screenPosition.y - position.y) / units.y : 0.0f};
    // The axis limit must come before the length is taken. With Horizontal, (0.6, 3) becomes (0.6,
    // 0) and stays 0.6; normalised first, it would shrink to about 0.2.
    FormatInput();
    HandleInput(glm::length(input), Normalised(input), radius, cam.Get());
    if (handle) handle->SetAnchoredPosition(input * radius * handleRange);
}

void Joystick::FormatInput() {
    if (axisOptions == game::AxisOptions::Horizontal)
        input = {input.x, 0.0f};
    else if (axisOptions == game::AxisOptions::Vertical)
        input = {0.0f, input.y};
}

void Joystick::HandleInput(float magnitude, Vec2 normalised, Vec2, engine::Camera*) {
    // A length equal to the dead zone still reads as zero. Above it the input is not rescaled:
    // with a dead zone of 0.2, a length of 0.5 stays 0.5, and only lengths over 1 are cut to 1.
    if (magnitude > deadZone) {
        if (magnitude > 1) input = normalised;
    } else {
        input = {0, 0};
    }
}

float Joystick::SnapFloat(float value, game::AxisOptions snapAxis) const {
    if (value == 0) return value;
    if (axisOptions == game::AxisOptions::Both) {
        // The angle from straight up splits the circle into eight sectors of 45 degrees. Input
        // (0.3, 0.9) lies at about 18 degrees, so it snaps to 0 horizontally and 1 vertically;
        // (0.5, 0.5) lies at 45 and gives 1 on both.
        const float angle = Angle(input, {0, 1});
        if (snapAxis == game::AxisOptions::Horizontal) {
            if (angle < 22.5f || angle > 157.5f) return 0;
            return value > 0 ? 1.0f : -1.0f;
        }
        if (snapAxis == game::AxisOptions::Vertical) {
            if (angle > 67.5f && angle < 112.5f) return 0;
            return value > 0 ? 1.0f : -1.0f;
        }
        return value;
    }
    // With a single axis there are no sectors, only the sign.
    return value > 0 ? 1.0f : -1.0f;
}

void Joystick::PointerUp(engine::ui::PointerEventData&) {
    // Raised before the input is cleared, so listeners can still read the last direction.
    OnUseEnd.Invoke();
    ClearInput();
}

void Joystick::ClearInput() {
    input = {0, 0};
    if (handle) handle->SetAnchoredPosition({0, 0});
}

Vec2 Joystick::ScreenPointToAnchoredPosition(Vec2 screenPosition) {
    Vec2 localPoint(0, 0);
    if (baseRect && background &&
        engine::ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *baseRect, screenPosition, cam.Get(), localPoint)) {
        const Vec2 size = baseRect->rect().size();
        const Vec2 pivotOffset = baseRect->pivot() * size;
        // Adding the pivot offset measures the point from the rectangle's corner, and subtracting
        // the anchor's share measures it from the base's anchor. At width 400 and pivot 0.5, a
        // local x of 100 is 300 from the corner; with anchorMax 0 the result is 300.
        return localPoint - background->anchorMax() * size + pivotOffset;
    }
    return {0, 0};
}

Vec2 Joystick::DesktopDirection() {
    using engine::Input;
    using engine::Key;
    Vec2 keys(0, 0);
    if (Input::GetKey(Key::Left) || Input::GetKey(Key::A)) keys.x -= 1;
    if (Input::GetKey(Key::Right) || Input::GetKey(Key::D)) keys.x += 1;
    if (Input::GetKey(Key::Up) || Input::GetKey(Key::W)) keys.y += 1;
    if (Input::GetKey(Key::Down) || Input::GetKey(Key::S)) keys.y -= 1;
    // Opposite keys cancel out, and two held at right angles give about 0.71 on each axis. Any
    // remaining key direction takes precedence over the pad.
    if (keys != Vec2(0, 0)) return Normalised(keys);
    if (!Input::gamepadConnected()) return {0, 0};
    // A stick pushed into a corner reads past 1; full deflection is full strength.
    const Vec2 stick = Input::gamepadLeftStick();
    const float len = glm::length(stick);
    return len > 1 ? stick / len : stick;
}

bool Joystick::ReachableByPointer() const {
    if (!baseRect) return false;
    engine::Camera* view = nullptr;
    if (canvas && canvas->renderMode() == engine::ui::RenderMode::ScreenSpaceCamera)
        view = canvas->worldCamera();
    Vec3 corners[4];
    baseRect->GetWorldCorners(corners);
    const Vec2 lo = engine::ui::RectTransformUtility::WorldToScreenPoint(view, corners[0]);
    const Vec2 hi = engine::ui::RectTransformUtility::WorldToScreenPoint(view, corners[2]);
    // A few points of the touch area: one label lying over its middle does not hide it all.
    static constexpr Vec2 kSamples[] = {
        {0.5f, 0.5f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    Vec2 points[std::size(kSamples)];
    // Interpolates between two opposite corners, so the samples follow the area's size on screen.
    for (std::size_t i = 0; i < std::size(kSamples); ++i) points[i] = lo + (hi - lo) * kSamples[i];
    for (engine::GameObject* top : engine::ui::EventSystem::RaycastTop(points))
        for (engine::GameObject* o = top; o; o = o->parent())
            if (o == gameObject()) return true;
    return false;
}

void Joystick::Update() {
    if (pointerId_ >= 0) return;  // a finger or the mouse steers
    Vec2 dir = DesktopDirection();
    // Keys steer only where a finger could: a menu, a start or end screen or a
    // pause panel over the joystick takes them (and a menu that used them this
    // frame has them).
    if (dir != Vec2(0, 0) &&
        (engine::ui::FocusNavigation::tookInputThisFrame() || !ReachableByPointer()))
        dir = {0, 0};
    if (dir != Vec2(0, 0)) {
        if (!desktopSteering_) {
            desktopSteering_ = true;
            // Runs before the base's position is read below, so a variant can show or move the
            // base first.
            OnDesktopSteerBegin();
            OnUseStart.Invoke();
        }
        if (!background) return;
        engine::Camera* view = nullptr;
        if (canvas && canvas->renderMode() == engine::ui::RenderMode::ScreenSpaceCamera)
            view = canvas->worldCamera();
        const Vec2 centre =
            engine::ui::RectTransformUtility::WorldToScreenPoint(view, background->position());
        const float scale = canvas ? canvas->scaleFactor() : 1.0f;
        const Vec2 radius = background->rect().size() / 2.0f;
        // Undoes DragTo's division by the scaled radius: a direction of (1, 0) lands one radius to
        // the right and reads back as (1, 0).
        DragTo(centre + dir * radius * scale);
    } else if (desktopSteering_) {
        // Also reached when a panel covers the joystick while a key is held, since the direction
        // was zeroed above.
        desktopSteering_ = false;
        OnDesktopSteerEnd();
        OnUseEnd.Invoke();
        ClearInput();
    }
}

void Joystick::OnDisable() {
    // Forgets the use without raising OnUseEnd or calling OnDesktopSteerEnd. Were the id kept,
    // Update would go on returning early.
    pointerId_ = -1;
    desktopSteering_ = false;
    ClearInput();
}

void Joystick::Reflect(engine::Reflector& r) {
    r.Field("handleRange", handleRange);
    r.Field("deadZone", deadZone);
    r.Field("axisOptions", axisOptions);
    r.Field("snapX", snapX);
    r.Field("snapY", snapY);
    r.Field("background", background);
    r.Field("handle", handle);
    // The authored call lists are stored under the events' names; the constructor's listeners
    // invoke them.
    r.Field("OnUseStart", onUseStartCalls);
    r.Field("OnUseEnd", onUseEndCalls);
}

}  // namespace game
