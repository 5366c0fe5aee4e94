#include "game/camera/game_camera.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "game/camera/field_of_view.h"
#include "game/camera/smooth_damp.h"
#include "game/camera/wall_ray.h"

namespace game {

using engine::GameObject;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::Time;
using engine::Vec3;

namespace {
// The win framing's field of view. [Units: degrees]
constexpr float kWinFieldOfView = 50.0f;
// A figure's chest, head and hips above its feet. [Units: m]
constexpr float kChestHeight = 1.1f;
constexpr float kHeadHeight = 1.7f;
constexpr float kHipHeight = 0.6f;
// A cut-away keeps the followed figure inside this share of the view's edges
// on every side, pulling its aim at most this far towards the figure.
constexpr float kCutAwayEdge = 0.1f;
constexpr float kCutAwayMaxPull = 0.5f;
// The win view: from this far above the pair's middle, looking down at one of
// these pitches (the first preferred), the heading chosen among turns of the
// follow view's own. [Units: m, degrees]
constexpr float kWinDistance = 7.5f;
constexpr float kWinPitches[] = {38, 24, 52, 14};
constexpr float kWinTurns[] = {0, 35, -35, 70, -70, 110, -110, 150, -150, 180};
// Props no larger than this across stand between the camera and a figure as a
// blob (a figure, an arrow, a crate); larger renderers are the walls, floors
// and merged rooms, which the wall ray and the occluder fade deal with. [Units: m]
constexpr float kPropSize = 3.2f;
constexpr float kPropMargin = 0.3f;
// Where the pair's middle stands in the win view (0..1 across, from the bottom
// left), beside the win screen's card.
constexpr engine::Vec2 kWinSpotLandscape{0.27f, 0.5f};
constexpr engine::Vec2 kWinSpotPortrait{0.5f, 0.75f};

bool Under(const GameObject& o, const GameObject* root) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p == root) return true;
    return false;
}
}  // namespace

void GameCamera::Reflect(engine::Reflector& r) {
    r.Field("target", target);
    r.Field("realCamera", realCamera);
    r.Field("smoothTime", smoothTime);
    r.Field("maxSpeed", maxSpeed);
    r.Field("_velocity", _velocity);
    r.Field("_offset", _offset);
    r.Field("_Roomoffset", Roomoffset_);
    r.Field("showOtherTarget", showOtherTarget);
}

void GameCamera::Awake() {
    if (engine::Camera* cam = realCamera.Get()) landscapeFieldOfView_ = cam->fieldOfView();
    FitFieldOfView();
    if (GameObject* t = target.Get())
        SetTarget(t, transform().position() - t->transform().position());
}

void GameCamera::SetTarget(GameObject* newTarget, std::optional<Vec3> offset) {
    target = newTarget;
    if (offset) _offset = *offset;
}

void GameCamera::StepTowards(const Vec3& goal, float dt) {
    transform().SetPosition(
        SmoothDamp(transform().position(), goal, _velocity, smoothTime, maxSpeed, dt));
}

void GameCamera::FitFieldOfView() {
    engine::Camera* cam = realCamera.Get();
    if (!cam || cam->targetTexture() || landscapeFieldOfView_ <= 0) return;
    const float fov = FieldOfViewForAspect(landscapeFieldOfView_, cam->aspect());
    if (cam->fieldOfView() != fov) cam->SetFieldOfView(fov);
}

void GameCamera::LateUpdate() {
    // The window may turn or resize at any time; cut-aways see as far across.
    FitFieldOfView();
    GameObject* t = target.Get();
    if (!t || showOtherTarget) return;
    StepTowards(t->transform().position() + _offset, Time::deltaTime());
}

void GameCamera::ShowOtherTarget(const Vec3& otherTarget, float duration) {
    if (showOtherTarget) return;
    showOtherTarget = true;
    StartRoutine(showOther(otherTarget, duration));
}

void GameCamera::ShowMonsterInRoom(GameObject* otherTarget, float duration) {
    if (showOtherTarget || !otherTarget) return;
    showOtherTarget = true;
    StartRoutine(showMonsterInRoom(otherTarget, duration));
}

void GameCamera::ShowZorelle(GameObject* framingPoint) {
    showOtherTarget = true;
    StartRoutine(showZorelle(framingPoint));
}

Vec3 GameCamera::CutAwayAim(const Vec3& point) const {
    GameObject* t = target.Get();
    engine::Camera* cam = realCamera.Get();
    if (!t || !cam) return point;
    const Vec3 figure = t->transform().position();
    // Only the rig moves during a cut-away, so the view from another aim is
    // the current view of the world shifted the other way.
    const Vec3 here = transform().position();
    auto seen = [&](const Vec3& aim) {
        const Vec3 shift = aim + _offset - here;
        for (const float h : {0.0f, kHeadHeight}) {
            const Vec3 v = cam->WorldToViewportPoint(figure + Vec3{0, h, 0} - shift);
            if (v.z <= 0 || v.x < kCutAwayEdge || v.x > 1 - kCutAwayEdge || v.y < kCutAwayEdge ||
                v.y > 1 - kCutAwayEdge)
                return false;
        }
        return true;
    };
    if (seen(point)) return point;
    const Vec3 toFigure = figure - point;
    if (!seen(point + toFigure * kCutAwayMaxPull)) return point + toFigure * kCutAwayMaxPull;
    float lo = 0, hi = kCutAwayMaxPull;
    for (int i = 0; i < 12; ++i) {
        const float mid = (lo + hi) * 0.5f;
        (seen(point + toFigure * mid) ? hi : lo) = mid;
    }
    return point + toFigure * hi;
}

GameCamera::WinView GameCamera::WinPose(const GameObject& companion) {
    const Vec3 her = companion.transform().position();
    const GameObject* player = target.Get();
    Vec3 middle = her + Vec3{0, kChestHeight, 0};
    if (player) {
        const Vec3 him = player->transform().position();
        if (glm::distance(him, her) < kWinDistance)
            middle = (her + him) * 0.5f + Vec3{0, kChestHeight, 0};
    }
    // The follow view's heading is where the level is looked at from.
    Vec3 ahead = transform().rotation() * Vec3{0, 0, 1};
    ahead.y = 0;
    const float baseYaw =
        glm::dot(ahead, ahead) > 1e-6f ? glm::degrees(std::atan2(ahead.x, ahead.z)) : 0.0f;
    std::vector<std::pair<const GameObject*, Vec3>> sights = {
        {&companion, her + Vec3{0, kHeadHeight, 0}},
        {&companion, her + Vec3{0, kChestHeight, 0}},
        {&companion, her + Vec3{0, kHipHeight, 0}}};
    if (player)
        sights.push_back({player, player->transform().position() + Vec3{0, kHeadHeight, 0}});

    // Every view's camera stands kWinDistance from the middle, so no sight
    // line leaves the ball around the middle that holds the camera and the
    // sights: only the props within it can stand in the way. Each is taken
    // once for all the views, with the sights it can hide (not its own
    // figure's).
    float reach = kWinDistance;
    for (const auto& sight : sights) reach = std::max(reach, glm::distance(sight.second, middle));
    struct Blob {
        Vec3 lo, hi;
        unsigned hides;  // one bit per sight
    };
    std::vector<Blob> blobs;
    for (const engine::MeshRenderer* r : engine::RenderService::Get().renderers()) {
        if (!r->isActiveAndEnabled() || r->isPartOfStaticBatch()) continue;
        engine::Bounds b = r->worldBounds();
        if (std::max({b.size().x, b.size().y, b.size().z}) > kPropSize) continue;
        // A sight line that grazes a prop still shows it cut into her.
        b.extents += Vec3(kPropMargin);
        const Vec3 lo = b.min(), hi = b.max();
        if (glm::distance(glm::clamp(middle, lo, hi), middle) > reach + 0.01f) continue;
        unsigned hides = 0;
        for (std::size_t s = 0; s < sights.size(); ++s)
            if (!Under(*r->gameObject(), sights[s].first)) hides |= 1u << s;
        if (hides) blobs.push_back({lo, hi, hides});
    }

    WinView best{transform().position(), transform().rotation()};
    float bestScore = 1e9f, keptScore = 1e9f;
    WinView kept = best;
    int bestTurn = 0;
    const int views = static_cast<int>(std::size(kWinTurns) * std::size(kWinPitches));
    for (int i = 0; i < views; ++i) {
        const float turn = kWinTurns[i / std::size(kWinPitches)];
        const float pitch = kWinPitches[i % std::size(kWinPitches)];
        const engine::Quat look = engine::math::Euler({pitch, baseYaw + turn, 0});
        const Vec3 forward = look * Vec3{0, 0, 1};
        const Vec3 at = middle - forward * kWinDistance;
        const float base = std::abs(turn) / 180.0f + std::abs(pitch - kWinPitches[0]) / 60.0f;
        // Each sight a prop hides adds 3, a wall between the pair and the
        // camera 20 (it would be all the view shows). Both only add: a view
        // already no better than the best so far is not looked at further
        // (unless it is the kept one), and the wall's ray, the dearer test,
        // is cast last.
        const bool scored = i == winTurn_;
        float clear = base;
        int hidden = 0;
        for (const Blob& blob : blobs) {
            if (!scored && clear >= bestScore) break;
            for (std::size_t s = 0; s < sights.size(); ++s)
                if ((blob.hides >> s & 1u) &&
                    engine::math::SegmentHitsBox(at, sights[s].second, blob.lo, blob.hi)) {
                    ++hidden;
                    clear += 3;
                }
        }
        float score = clear;
        if ((scored || clear < bestScore) && WallBetween(middle, at)) {
            score = base + 20;
            for (int h = 0; h < hidden; ++h) score += 3;
        }
        if (i == winTurn_) {
            keptScore = score;
            kept = {at, look};
        }
        if (score < bestScore) {
            bestScore = score;
            best = {at, look};
            bestTurn = i;
        }
    }
    // The view keeps its heading until another is clearly better, so that it
    // does not swing to and fro while she dances.
    WinView chosen = best;
    if (winTurn_ >= 0 && keptScore < bestScore + 2.5f)
        chosen = kept;
    else
        winTurn_ = bestTurn;
    // The win screen's card takes the screen's middle: the pair is shown
    // beside it. On a landscape screen the camera moves across its own view
    // (the pair left of the card). An upright screen's view is opened tall
    // (FieldOfViewForAspect), where the same move would take the camera down
    // into the floor: it tilts down instead, so the pair stands above the card
    // from where the view was chosen.
    if (const engine::Camera* c = realCamera.Get()) {
        const float aspect = c->aspect();
        const float halfV = std::tan(glm::radians(c->fieldOfView()) * 0.5f);
        if (aspect >= 1) {
            const engine::Vec2 spot = kWinSpotLandscape;
            const Vec3 right = chosen.rotation * Vec3{1, 0, 0};
            const Vec3 up = chosen.rotation * Vec3{0, 1, 0};
            chosen.position += right * ((0.5f - spot.x) * 2 * kWinDistance * halfV * aspect) +
                               up * ((0.5f - spot.y) * 2 * kWinDistance * halfV);
        } else {
            const float tilt = glm::degrees(std::atan((kWinSpotPortrait.y - 0.5f) * 2 * halfV));
            chosen.rotation = chosen.rotation * engine::math::Euler({tilt, 0, 0});
        }
    }
    return chosen;
}

Routine GameCamera::showOther(Vec3 otherTarget, float duration) {
    float t = 0;
    while (t < duration) {
        const float dt = Time::deltaTime();
        t += dt;
        StepTowards(CutAwayAim(otherTarget) + _offset, dt);
        co_await NextFrame{};
    }
    showOtherTarget = false;
}

Routine GameCamera::showMonsterInRoom(Ref<GameObject> otherTarget, float duration) {
    float t = 0;
    while (t < duration) {
        // The showcase model may go with its stage; the close-up ends with it.
        if (!otherTarget) break;
        const Vec3 current = transform().position();
        const Vec3 goal = otherTarget->transform().position() + Roomoffset_;
        // From t = 1 the step lands exactly on the goal and stays there.
        const float k = std::clamp(t, 0.0f, 1.0f);
        transform().SetPosition(k >= 1.0f ? goal : current + (goal - current) * k);
        co_await NextFrame{};
        t += Time::deltaTime();
    }
    showOtherTarget = false;
}

Routine GameCamera::showZorelle(Ref<GameObject> framing) {
    if (engine::Camera* cam = realCamera.Get()) {
        cam->SetFieldOfView(kWinFieldOfView);
        landscapeFieldOfView_ = kWinFieldOfView;
        FitFieldOfView();
    }
    if (!framing) {
        engine::Log::Error("GameCamera '{}': no companion framing point to show the win from",
                           name());
        co_return;
    }
    winTurn_ = -1;
    // The companion carries the framing point; she is its parent.
    const Ref<GameObject> companion(framing->parent() ? framing->parent() : framing.Get());
    float t = 0;
    while (framing && companion) {
        t += Time::deltaTime();
        const float k = std::clamp(t, 0.0f, 1.0f);
        // Chosen again every frame: she dances into the exit and the player
        // walks up, and the view keeps clear of them both.
        const WinView goal = WinPose(*companion);
        if (k >= 1.0f) {
            const Vec3 current = transform().position();
            transform().SetPositionAndRotation(
                SmoothDamp(current, goal.position, _velocity, smoothTime, maxSpeed,
                           Time::deltaTime()),
                engine::math::Slerp(transform().rotation(), goal.rotation,
                                    std::clamp(Time::deltaTime() / smoothTime, 0.0f, 1.0f)));
        } else {
            const Vec3 current = transform().position();
            transform().SetPositionAndRotation(
                current + (goal.position - current) * k,
                engine::math::Slerp(transform().rotation(), goal.rotation, k));
        }
        co_await NextFrame{};
    }
}

}  // namespace game
