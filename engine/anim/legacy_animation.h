#pragma once
// A simple clip player without states or fades: plays one clip on its own
// object (the clip's bone "") and on descendants named by the clip's bones, as a
// pick-up's idle spin or a pointing hand. Values are relative to the pose each
// animated object had when the player first bound to it.
//
// It advances once a frame with the animators, by the frame's game time times
// its speed. Switched off (disabled) it holds its pose; switched on again it
// goes on. A looping clip plays until stopped; one that does not loop stops
// by itself on its last pose. Clip events reach the object's receivers as an
// Animator's do.

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {

class LegacyAnimation : public Component {
  public:
    LegacyAnimation();
    // Stored fields: "clip" (a clip name in the AnimationLibrary),
    // "playAutomatically" (play from the first frame, default true), "speed".
    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    // Uses `clip` (may be null: nothing plays); a playing player restarts it.
    void SetClip(std::shared_ptr<const AnimationClip> clip);
    // Uses the library's clip of that name, resolved when first needed.
    void SetClipName(std::string name);
    const AnimationClip* clip() const;

    bool playAutomatically() const { return playAutomatically_; }
    void SetPlayAutomatically(bool on) { playAutomatically_ = on; }
    float speed() const { return speed_; }
    void SetSpeed(float s) { speed_ = s < 0 ? 0 : s; }  // [Limit: >= 0]

    // Plays the clip from its start (again, when already playing).
    void Play();
    // Stops and rewinds to the start; the pose stays as it was.
    void Stop();
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }  // [Units: s] into the clip

    // Advances by `deltaTime` seconds (before speed) and writes the pose.
    void Evaluate(float deltaTime);

  private:
    struct Target {
        Ref<GameObject> object;
        int track = -1;
        Vec3 restPosition{0};
        Quat restRotation{1, 0, 0, 0};
        Vec3 restScale{1};
    };
    bool EnsureClip() const;
    void Bind();

    std::string clipName_;
    mutable std::shared_ptr<const AnimationClip> clip_;
    mutable bool missingLogged_ = false;
    bool playAutomatically_ = true;
    float speed_ = 1;
    bool playing_ = false;
    bool fresh_ = false;
    float time_ = 0;
    const AnimationClip* boundClip_ = nullptr;
    std::vector<Target> targets_;
    std::vector<std::string> warned_;
};

}  // namespace engine
