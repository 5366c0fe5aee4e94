#pragma once
// The animation controller of a figure: plays the states of an
// AnimatorController on the bones of the Skeleton on the same object (one is
// made from the object's descendants when there is none), blends states, fades
// between them over fixed times, reads float parameters and calls the clips'
// events on the object's components (see animation_event_receiver.h).
//
// Every frame, after the updates and routines and before the late updates, each
// enabled animator advances by the frame time (scaled, or real with
// UnscaledTime) times its speed and writes the pose. A disabled animator holds
// its pose and its state; enabled again, it goes on where it stood. Only the
// bone channels some clip of the controller animates are written, so other
// code may move the rest (a spring chain, a held object).
//
// Events fire from the state being faded to (or played), once each time its
// play time passes the event's time: once per loop of a looping clip, once in
// all for a clip that does not loop. A blend state fires the events of its
// heaviest clip.

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/skeleton.h"
#include "engine/core/component.h"
#include "engine/core/enum_names.h"

namespace engine {

enum class AnimatorUpdateMode { Normal, UnscaledTime };
constexpr auto EnumNamesOf(AnimatorUpdateMode) {
    using enum AnimatorUpdateMode;
    return EnumNames<AnimatorUpdateMode>("AnimatorUpdateMode",
                                         {{Normal, "Normal"}, {UnscaledTime, "UnscaledTime"}});
}

// Offline: playing live. Record: playing live and keeping each frame's pose.
// Playback: showing recorded poses at `playbackTime`; the live states wait.
enum class AnimatorRecorderMode { Offline, Playback, Record };
constexpr auto EnumNamesOf(AnimatorRecorderMode) {
    using enum AnimatorRecorderMode;
    return EnumNames<AnimatorRecorderMode>(
        "AnimatorRecorderMode", {{Offline, "Offline"}, {Playback, "Playback"}, {Record, "Record"}});
}

class Animator : public Component {
  public:
    Animator();
    ~Animator() override;

    // Stored fields: "controller" (the controller's name in the AnimationLibrary),
    // "speed", "updateMode" ("Normal" or "UnscaledTime").
    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    // ---- controller ----
    // Uses `controller` (may be null: nothing plays) and starts its default state
    // with the parameters at their defaults.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    // Uses the library's controller of that name, resolved when first needed.
    void SetControllerName(std::string name);
    // The controller in use; nullptr when none is set or the name is unknown.
    const AnimatorController* controller() const;

    // ---- states ----
    bool HasState(std::string_view state) const;
    // Switches to `state` at once, at `normalizedTime` (0 its start, 1 its end),
    // even when it is the current state. An unknown state is logged and ignored.
    void Play(std::string_view state, float normalizedTime = 0);
    // Fades from the current pose to `state` over `seconds` of animator time,
    // starting `state` from its beginning. Fading to the state that is already
    // playing (or already being faded to) changes nothing. `seconds` <= 0
    // switches at once. An unknown state is logged and ignored. Fading away
    // while a fade runs freezes the blended pose and fades from that.
    void CrossFadeInFixedTime(std::string_view state, float seconds);
    // The state playing, or being faded to; "" when there is none.
    const std::string& GetCurrentStateName() const;
    // Seconds the current state has played (loops included, its speed applied).
    float GetCurrentStateTime() const;
    // Fraction of the current state played; 2.25 is a quarter into its third loop.
    float GetCurrentStateNormalizedTime() const;
    bool IsInTransition() const { return fading_; }

    // ---- parameters ----
    // Unknown names are logged once per animator and ignored (GetFloat gives 0).
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

    // ---- rate ----
    float speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed < 0 ? 0 : speed; }  // [Limit: >= 0]
    AnimatorUpdateMode updateMode() const { return updateMode_; }
    void SetUpdateMode(AnimatorUpdateMode m) { updateMode_ = m; }

    // ---- recorder ----
    // Keeps the pose of each of the next frames, at most `frameCount` (the
    // oldest are dropped). [Limit: 1..10000]
    void StartRecording(int frameCount);
    void StopRecording();
    // Shows the recording at playbackTime instead of playing; ends a recording.
    void StartPlayback();
    // Back to live play, from where the live states stood. Without playback, nothing.
    void StopPlayback();
    AnimatorRecorderMode recorderMode() const { return mode_; }
    // Recorded span [Units: s]; both -1 while nothing is recorded.
    float recorderStartTime() const;
    float recorderStopTime() const;
    float playbackTime() const { return playbackTime_; }
    void SetPlaybackTime(float seconds);  // clamped into the recorded span

    // ---- evaluation ----
    // Advances by `deltaTime` seconds (before speed) and writes the pose. The
    // animation pass calls this once a frame; tests and tools may call it.
    void Evaluate(float deltaTime);
    // Rebinds clips to bones (done by itself when the skeleton changes).
    void Rebind();
    // The bones animated; nullptr until the first evaluation.
    Skeleton* skeleton() const { return skeleton_.Get(); }

  private:
    struct Playback {
        int state = -1;
        double normalizedTime = 0;
        bool fresh = true;  // not evaluated yet: events at time 0 are due
    };
    struct ClipBinding {
        const AnimationClip* clip = nullptr;
        std::vector<int> trackToSlot;  // animated slot per track, -1 unbound
    };
    struct RecordedFrame {
        float time = 0;
        std::vector<BoneSample> pose;  // per animated bone
    };
    enum Channel : unsigned char { kRotation = 1, kPosition = 2, kScale = 4 };

    bool EnsureController() const;
    bool EnsureBound();
    void StartDefaultState();
    int BindingOf(const AnimationClip* clip) const;
    float StateLength(int state) const;
    void BlendWeights(int state, int& a, int& b, float& w) const;
    void SampleState(const Playback& p, std::vector<BoneSample>& out);
    void SampleClip(int binding, double normalizedTime, std::vector<BoneSample>& out);
    void Advance(Playback& p, float dt);
    void CollectEvents(const Playback& before, const Playback& after);
    void ApplyPose(const std::vector<BoneSample>& pose);
    void DeliverEvents();
    void WarnOnce(const std::string& key, const std::string& text);

    std::string controllerName_;
    mutable std::shared_ptr<const AnimatorController> controller_;
    mutable bool controllerMissingLogged_ = false;
    float speed_ = 1;
    AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;

    std::vector<float> params_;
    Playback current_;
    Playback source_;
    bool fading_ = false;
    bool fadeFromSnapshot_ = false;
    float fadeDuration_ = 0;
    float fadeElapsed_ = 0;

    Ref<Skeleton> skeleton_;
    unsigned boundSkeletonVersion_ = ~0u;
    const AnimatorController* boundController_ = nullptr;
    std::vector<ClipBinding> bindings_;
    std::vector<std::vector<int>> stateBindings_;  // per state: binding per motion
    std::vector<int> blendParams_;                 // per state: blend parameter index, -1
    std::vector<int> animatedBones_;               // skeleton indices written
    std::vector<unsigned char> channels_;          // per animated bone: Channel bits
    std::vector<int> slotOfBone_;                  // skeleton index -> animated slot, -1
    std::vector<BoneSample> pose_, sourcePose_, scratch_, snapshot_;

    std::vector<std::string> pendingEvents_;
    std::vector<std::string> warned_;

    AnimatorRecorderMode mode_ = AnimatorRecorderMode::Offline;
    std::deque<RecordedFrame> recording_;
    int recordLimit_ = 0;
    float recordClock_ = 0;
    float playbackTime_ = 0;
};

}  // namespace engine
