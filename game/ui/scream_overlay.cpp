/*
 * Fits the scream card on screen and runs it through a chain of tweens. ShowScream picks a place
 * and starts the pop-up; each tween's completion starts the next step, ending in HideScream, which
 * clears isShow. Place projects the pair through the level camera, scores six candidate spots by
 * the area they would cover, and writes the winner to the container's RectTransform. LateUpdate
 * calls it again while isShow holds, comparing the stored cardRect_ with the pair's new rectangle.
 * Placement works in screen pixels with y up and turns into interface units at the very end.
 */
#include "game/ui/scream_overlay.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/camera/game_camera.h"
#include "game/characters/monster_room.h"
#include "game/characters/player.h"
#include "game/characters/zorelle.h"
#include "game/ui/game_ui.h"
#include "game/ui/mini_map_ui.h"
#include "game/ui/other_items_ui.h"
#include "game/world/game_script.h"

namespace game {

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::ui::Rect;

// A figure seen from the level camera: feet to head, shoulders wide. [Units: m]
constexpr float kFigureHeight = 2.0f;
constexpr float kFigureHalfWidth = 0.5f;

// The shared area in square pixels; rectangles that merely touch along an edge give 0.
float Overlap(const Rect& a, const Rect& b) {
    const Rect i = a.Intersect(b);
    return std::abs(i.width * i.height);
}

// The screen rectangle of an element, in pixels.
Rect ScreenRectOf(const engine::Component& c) {
    // An element that is hidden or has no RectTransform yields a default rectangle. Otherwise
    // world units are taken as pixels, with corners 0 and 2 as opposite ends of the diagonal.
    auto* rt = c.gameObject()->GetComponent<engine::ui::RectTransform>();
    if (!rt || !c.gameObject()->activeInHierarchy()) return {};
    Vec3 corners[4];
    rt->GetWorldCorners(corners);
    return Rect::MinMax(Vec2(corners[0]), Vec2(corners[2]));
}

// The level HUD's pieces that stay in sight while the card shows: the
// mini-map and the key and coin display.
std::vector<Rect> HudRects() {
    std::vector<Rect> out;
    GameScript* level = GameScript::Instance.Get();
    auto* hud = level ? dynamic_cast<GameUI*>(level->UI.Get()) : nullptr;
    if (!hud) return out;
    if (hud->miniMapUI) out.push_back(ScreenRectOf(*hud->miniMapUI));
    if (hud->otherItemsUI) out.push_back(ScreenRectOf(*hud->otherItemsUI));
    return out;
}

engine::Camera* LevelCamera() {
    GameScript* level = GameScript::Instance.Get();
    GameCamera* rig = level ? level->gameCamera.Get() : nullptr;
    return rig ? rig->Camera() : nullptr;
}

}  // namespace

// Takes the bounds of six projected points per figure: four span its width at feet and head, two
// its depth at the feet. A missing figure is skipped, so one alone still gives a rectangle.
bool ScreamUI::PairScreenRect(Rect& out) {
    engine::Camera* cam = LevelCamera();
    if (!cam) return false;
    const engine::Component* figures[2] = {Player::Instance.Get(), Zorelle::OfLevel()};
    // The bounds start inside out, so the first projected point sets both of them.
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    bool any = false;
    for (const engine::Component* f : figures) {
        if (!f) continue;
        const Vec3 feet = f->transform().position();
        for (const Vec3& corner :
             {Vec3{-kFigureHalfWidth, 0, 0}, Vec3{kFigureHalfWidth, 0, 0},
              Vec3{-kFigureHalfWidth, kFigureHeight, 0}, Vec3{kFigureHalfWidth, kFigureHeight, 0},
              Vec3{0, 0, -kFigureHalfWidth}, Vec3{0, 0, kFigureHalfWidth}}) {
            const Vec3 s = cam->WorldToScreenPoint(feet + corner);
            // A point at or behind the camera plane has no usable projection and would stretch the
            // bounds wrongly.
            if (s.z <= 0) continue;
            lo = glm::min(lo, Vec2(s));
            hi = glm::max(hi, Vec2(s));
            any = true;
        }
    }
    // On failure `out` is left untouched, so callers must go by the result.
    if (!any) return false;
    const Vec2 screen = engine::Input::screenSize();
    const float pad = kMarginShare * std::min(screen.x, screen.y);
    out = Rect::MinMax(lo - Vec2(pad), hi + Vec2(pad));
    return true;
}

void ScreamUI::Place(bool keep) {
    engine::GameObject* frame = container.Get();
    auto* rect = frame ? frame->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!rect) return;
    const Vec2 screen = engine::Input::screenSize();
    if (screen.x <= 0 || screen.y <= 0) return;
    Rect pair;
    const bool seen = PairScreenRect(pair);
    // A placed card stays while the pair is out of sight or clear of it. The HUD is not looked at
    // here, so it alone never moves a showing card.
    if (keep && placed_ && (!seen || Overlap(cardRect_, pair) <= 0)) return;

    const engine::ui::Canvas* canvas = frame->GetComponentInParent<engine::ui::Canvas>();
    // The floor keeps the divisions by scale below finite.
    const float scale = canvas ? std::max(canvas->scaleFactor(), 1e-3f) : 1.0f;
    const float shortSide = std::min(screen.x, screen.y);
    // Read before the first placement only, because the size delta is overwritten below; a later
    // reading would take the fitted size for the authored one.
    if (!placed_) authoredSide_ = rect->sizeDelta().x;
    // On a 1080 x 1920 screen the share gives 0.34 * 1080 = 367.2 px. An authored side of 300
    // units at scale 1 stays 300, while one of 500 is cut to 367.2.
    const float side = std::min(kScreenShare * shortSide, authoredSide_ * scale);
    const float margin = kMarginShare * shortSide;
    // Spots are the card's bottom left corner. With side 367.2 on 1080 x 1920, top is 1920 - 151.2
    // - 367.2 = 1401.6 and right is 1080 - 32.4 - 367.2 = 680.4.
    const float top = screen.y - kTopBandShare * shortSide - side;
    const float right = screen.x - margin - side;
    const float midY = (screen.y - side) * 0.5f;
    // Top corners first (the thumbs are at the bottom), then the bottom
    // corners, then beside the edges' middles.
    std::array<Vec2, 6> spots = {Vec2{right, top},
                                 Vec2{margin, top},
                                 Vec2{right, margin + side * 0.4f},
                                 Vec2{margin, margin + side * 0.4f},
                                 Vec2{right, midY},
                                 Vec2{margin, midY}};
    // A spot under the mini-map or the key display moves down below it.
    const std::vector<Rect> hud = HudRects();
    // The move stops at the bottom margin, so a spot may still touch a HUD piece afterwards; the
    // scoring below counts what is left.
    for (Vec2& at : spots)
        for (const Rect& h : hud)
            if (Overlap({at.x, at.y, side, side}, h) > 0)
                at.y = std::max(h.min().y - margin - side, margin);
    const auto hudOverlap = [&](const Rect& r) {
        float o = 0;
        for (const Rect& h : hud) o += Overlap(r, h);
        return o;
    };
    // The pair first, then the HUD: the first spot that covers neither wins,
    // else the one that covers the least of the pair, then of the HUD.
    Rect best{spots[0].x, spots[0].y, side, side};
    // An unseen pair counts as no overlap, which leaves the choice to the HUD.
    float bestPair = seen ? Overlap(best, pair) : 0;
    float bestHud = hudOverlap(best);
    for (const Vec2& at : spots) {
        if (bestPair <= 0 && bestHud <= 0) break;
        const Rect r{at.x, at.y, side, side};
        const float o = seen ? Overlap(r, pair) : 0;
        const float h = hudOverlap(r);
        // Strict comparisons let the earlier spot win a tie. Pair 0 with HUD 500 beats pair 10
        // with HUD 0, since the HUD matters only between equal pair overlaps.
        if (o < bestPair || (o == bestPair && h < bestHud)) {
            best = r;
            bestPair = o;
            bestHud = h;
        }
    }
    cardRect_ = best;
    placed_ = true;
    // Laid out from the screen's bottom left corner, centred so that the
    // pop-up grows from the card's middle.
    rect->SetAnchorMin({0, 0});
    // With both anchors on one point the size delta is the card's full size, and the position
    // counts from that corner.
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0.5f, 0.5f});
    // Pixels to interface units: 367.2 px at scale 2 becomes 183.6.
    rect->SetSizeDelta(Vec2(side / scale));
    rect->SetAnchoredPosition(best.center() / scale);
}

void ScreamUI::ShowScream(MonsterType type) {
    if (isShow) return;
    engine::GameObject* frame = container.Get();
    if (!frame) {
        // isShow is still false here, so a later call can try again.
        engine::Log::Warning("ScreamUI '{}' has no container to show", name());
        return;
    }
    isShow = true;
    // Placed afresh for each scream and before the frame is activated, so it does not appear at
    // its former spot.
    Place(false);
    frame->SetActive(true);
    // The callbacks hold a handle and check it, as the component may be gone when a tween ends.
    engine::Ref<ScreamUI> self(this);
    tween_ = engine::tween::Scale(frame->transform(), engine::Vec3(1), kPopSeconds)
                 .OnComplete([self, type] {
                     ScreamUI* ui = self.Get();
                     if (!ui) return;
                     // The close-up starts only once the frame is up, so the
                     // scream is seen from its beginning.
                     if (MonsterRoom* room = MonsterRoom::OfLevel()) room->ShowMonsterModel(type);
                     engine::GameObject* f = ui->container.Get();
                     if (!f) return;
                     ui->tween_ =
                         engine::tween::PunchRotation(f->transform(), engine::Vec3(kShakeDegrees),
                                                      kShakeSeconds, kShakeVibrato, 1.0f)
                             .OnComplete([self] {
                                 if (ScreamUI* u = self.Get()) u->HideScream();
                             });
                 });
}

// This goes on during the shrink, as isShow falls when that tween ends. Place leaves scale and
// rotation to the tweens.
void ScreamUI::LateUpdate() {
    if (isShow) Place(true);
}

void ScreamUI::HideScream() {
    engine::GameObject* frame = container.Get();
    if (!frame) {
        // With nothing to shrink the flag is cleared at once, or later screams would be ignored.
        isShow = false;
        return;
    }
    engine::Ref<ScreamUI> self(this);
    tween_ = engine::tween::Scale(frame->transform(), engine::Vec3(0), kShrinkSeconds)
                 .OnComplete([self] {
                     ScreamUI* ui = self.Get();
                     if (!ui) return;
                     // Cleared before the container is checked, so a frame lost during the shrink
                     // does not block the next scream.
                     ui->isShow = false;
                     if (engine::GameObject* f = ui->container.Get()) f->SetActive(false);
                 });
}

void ScreamUI::Reflect(engine::Reflector& r) {
    r.Field("container", container);
    r.Field("isShow", isShow);
}

}  // namespace game
