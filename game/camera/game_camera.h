#pragma once
// The level's follow camera, on the camera's rig object. It trails `target` at a
// fixed offset with critically damped smoothing (position only: the rotation
// stays as authored) and can be taken away for a while:
//
//   - ShowOtherTarget(point, s): the point is framed as the player would be, for
//     s seconds of game time (a monster spotting the pair: 1 s; a catch: 20 s);
//   - ShowMonsterInRoom(head, s): the showcase stage's close-up; the camera
//     closes in on head + Roomoffset_ and sits there exactly from 1 s on;
//   - ShowZorelle(point): the win; the field of view becomes 50 at once (at a
//     16:9 screen; see below) and
//     the camera glides in 1 s to a view of the companion (the framing point's
//     parent) and the player beside her, and stays with them for the rest of
//     the scene. The view looks down on the pair's middle from a heading
//     chosen among turns of the follow view's, the one with no wall and no
//     figure-sized prop (the player, an arrow, a crate) between the camera and
//     her, so nothing stands in front of her face. The pair is shown beside the
//     middle of the screen, where the win screen's card stands: left of it on
//     a landscape screen, above it on a portrait one.
//
// The camera's authored field of view, and the win's 50, are the vertical
// view of a 16:9 landscape screen; on a narrower screen (an upright phone) the
// camera opens its vertical view so that the level is seen as far across as
// there (FieldOfViewForAspect), every frame, through follow, cut-aways and the
// win alike. Only a camera that draws to the screen does so; one that draws
// into a texture (the showcase stage's) keeps its view.
//
// A cut-away to a point (a monster's sighting or catch) keeps the followed
// figure in view: the aim is drawn towards it, at most halfway, until it
// stands inside the view with a margin.
//
// Only one of the first two runs at a time (a call during a running cut-away is
// ignored); ShowZorelle starts even on top of one. Nothing is restored after a
// cut-away: the follow resumes from wherever the camera stands, with the same
// smoothing state.

#include <optional>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/render/camera.h"

namespace game {

class GameCamera : public engine::Component {
  public:
    engine::Ref<engine::GameObject> target;  // followed; may be empty (no follow)
    engine::Ref<engine::Camera> realCamera;  // the camera whose view is shown; authored
    float smoothTime = 0.25f;           // [Units: s] [Limit: > 0] time to close most of the gap
    float maxSpeed = 15;                // [Units: m/s] cap of the smoothing
    engine::Vec3 _velocity{0, 0, 0};    // smoothing state, shared by follow and showOther
    engine::Vec3 _offset{0, 0, 0};      // camera position - target position
    engine::Vec3 Roomoffset_{0, 0, 0};  // "_Roomoffset": camera - head point in a close-up
    bool showOtherTarget = false;       // a cut-away runs; the follow waits

    engine::Camera* Camera() const { return realCamera.Get(); }
    engine::GameObject* Target() const { return target.Get(); }

    // `newTarget` is followed from now on (may be nullptr); with an offset, the
    // offset is replaced, else the old one stays.
    void SetTarget(engine::GameObject* newTarget,
                   std::optional<engine::Vec3> offset = std::nullopt);
    // Frames `otherTarget` (world point) for `duration` game seconds; ignored
    // while a cut-away runs.
    void ShowOtherTarget(const engine::Vec3& otherTarget, float duration);
    // The showcase close-up on `otherTarget` for `duration` game seconds; ignored
    // while a cut-away runs or when `otherTarget` is nullptr.
    void ShowMonsterInRoom(engine::GameObject* otherTarget, float duration);
    // The win framing from `framingPoint` (may be nullptr: an error is logged
    // and the camera only takes the win's field of view); starts even while a
    // cut-away runs.
    void ShowZorelle(engine::GameObject* framingPoint);

    // The cut-away routines. Callers that start one themselves (the exit door
    // starts showZorelle) set showOtherTarget first.
    engine::Routine showOther(engine::Vec3 otherTarget, float duration);
    engine::Routine showMonsterInRoom(engine::Ref<engine::GameObject> otherTarget, float duration);
    // Glides to `framing` and stays on its pose while it exists. Logs an error
    // and ends when it is empty.
    engine::Routine showZorelle(engine::Ref<engine::GameObject> framing);

    void Reflect(engine::Reflector& r) override;
    // The authored placement relative to `target` becomes the follow offset.
    void Awake() override;
    void LateUpdate() override;  // the follow

    // The view's vertical field of view at a 16:9 screen: the authored one, the
    // win's from the win on. [Units: degrees]
    float landscapeFieldOfView() const { return landscapeFieldOfView_; }

  private:
    struct WinView {
        engine::Vec3 position{0, 0, 0};
        engine::Quat rotation{1, 0, 0, 0};
    };

    // One smoothing step of the rig towards `goal` with the shared velocity.
    void StepTowards(const engine::Vec3& goal, float dt);
    // The point a cut-away to `point` aims at so that the followed figure
    // stays in view.
    engine::Vec3 CutAwayAim(const engine::Vec3& point) const;
    // The win view of `companion` and the player (see above).
    WinView WinPose(const engine::GameObject& companion);

    // realCamera's field of view for the screen's shape now.
    void FitFieldOfView();

    float landscapeFieldOfView_ = 0;  // 0 until the camera is known
    int winTurn_ = -1;  // the win view's heading, an index of its turns; -1 before the first
};

}  // namespace game
