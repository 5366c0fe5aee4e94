/*
 * Plays controller states on a skeleton: each Evaluate binds if needed, advances the play times,
 * samples the clips into a pose, mixes in a running fade, writes the bones and then delivers the
 * events passed. Poses are vectors with one entry per animated bone (a slot), and Rebind lays out
 * those slots and sizes the buffers again whenever the controller or the skeleton version changes.
 * The controller is looked up by name on demand, and finding it starts its default state. In
 * playback mode Evaluate shows recorded poses instead and leaves the live state untouched.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/anim_types.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/internal/animation_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace engine {

namespace {

constexpr int kMaxRecordedFrames = 10000;
// Frame times are summed in floats, so a fade may land a hair short of its duration. The tolerance
// ends it on that frame instead of one frame later.
constexpr float kFadeEps = 1e-5f;

// Mixes `b` into `a` by `w` (0: a, 1: b).
void Mix(std::vector<BoneSample>& a, const std::vector<BoneSample>& b, float w) {
    // Requires b to have at least as many entries as a.
    const float u = 1 - w;
    for (size_t i = 0; i < a.size(); ++i) {
        BoneSample& x = a[i];
        const BoneSample& y = b[i];
        // q and -q are the same rotation, so the sign is chosen to blend along the shorter arc.
        // Without it, mixing (1,0,0,0) with (-1,0,0,0) at 0.5 would sum to zero and could not be
        // normalized.
        const Quat yr = glm::dot(x.rotation, y.rotation) < 0 ? -y.rotation : y.rotation;
        x.rotation = glm::normalize(Quat(x.rotation.w * u + yr.w * w, x.rotation.x * u + yr.x * w,
                                         x.rotation.y * u + yr.y * w, x.rotation.z * u + yr.z * w));
        x.position = x.position * u + y.position * w;
        x.scale = x.scale * u + y.scale * w;
    }
}

}  // namespace

Animator::Animator() {
    RegisterAnimationTypes();
}
Animator::~Animator() = default;

void Animator::Reflect(Reflector& r) {
    r.Field("controller", controllerName_);
    r.Field("speed", speed_);
    // The mode travels as text. On load, an unknown word is reported and the previous mode stays.
    std::string mode = ToString(updateMode_);
    r.Field("updateMode", mode);
    if (r.mode() == Reflector::Mode::Load) {
        if (mode == "Normal")
            updateMode_ = AnimatorUpdateMode::Normal;
        else if (mode == "UnscaledTime")
            updateMode_ = AnimatorUpdateMode::UnscaledTime;
        else
            r.AddError("field 'updateMode': '" + mode + "' is not Normal or UnscaledTime");
        if (speed_ < 0) speed_ = 0;
        // Dropped so that the next EnsureController looks up the name just loaded and starts its
        // default state.
        controller_.reset();
        controllerMissingLogged_ = false;
    }
}

void Animator::OnEnable() {
    if (auto* s = AnimationSystem::Get()) s->Add(this);
}

void Animator::OnDisable() {
    if (auto* s = AnimationSystem::Find()) s->Remove(this);
}

// ---------------- controller ----------------

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    // The name follows the controller so that Reflect stores the one in use. With null it becomes
    // empty, and EnsureController then returns false without a lookup or a log entry.
    controllerName_ = controller_ ? controller_->name : std::string();
    controllerMissingLogged_ = false;
    // Forces a Rebind on the next Evaluate, even if the new controller happens to sit at the old
    // one's address.
    boundController_ = nullptr;
    StartDefaultState();
}

void Animator::SetControllerName(std::string name) {
    controllerName_ = std::move(name);
    controller_.reset();
    controllerMissingLogged_ = false;
    boundController_ = nullptr;
    EnsureController();
}

const AnimatorController* Animator::controller() const {
    const_cast<Animator*>(this)->EnsureController();
    return controller_.get();
}

// A failed lookup is repeated on each later call, so a controller added to the library afterwards
// is still picked up; the flag limits the log to one entry. controller_ must be set before
// StartDefaultState, which reads the parameters and states from it.
bool Animator::EnsureController() const {
    if (controller_) return true;
    if (controllerName_.empty()) return false;
    controller_ = AnimationLibrary::FindController(controllerName_);
    if (!controller_) {
        if (!controllerMissingLogged_)
            Log::Error("Animator on '{}': no animator controller '{}'", name(), controllerName_);
        controllerMissingLogged_ = true;
        return false;
    }
    const_cast<Animator*>(this)->StartDefaultState();
    return true;
}

void Animator::StartDefaultState() {
    params_.clear();
    current_ = {};
    source_ = {};
    fading_ = fadeFromSnapshot_ = false;
    fadeElapsed_ = fadeDuration_ = 0;
    if (!controller_) return;
    // params_ runs parallel to the controller's parameter list, so an index from FindParameter is
    // valid in both.
    for (const auto& p : controller_->parameters) params_.push_back(p.defaultValue);
    // An out-of-range default is pulled in: 7 with three states becomes 2. With no states
    // current_.state stays -1, which the sampling code treats as nothing playing.
    if (!controller_->states.empty())
        current_.state = std::clamp(controller_->defaultState, 0,
                                    static_cast<int>(controller_->states.size()) - 1);
}

// ---------------- states ----------------

bool Animator::HasState(std::string_view state) const {
    const AnimatorController* c = controller();
    return c && c->FindState(state) >= 0;
}

void Animator::Play(std::string_view state, float normalizedTime) {
    if (!EnsureController()) {
        Log::Error("Animator on '{}': no controller to play '{}'", name(), state);
        return;
    }
    const int idx = controller_->FindState(state);
    if (idx < 0) {
        Log::Error("Animator on '{}': no state '{}'", name(), state);
        return;
    }
    // Marked fresh so that an event lying exactly at the start time still fires. Parameters keep
    // their values.
    current_ = {idx, normalizedTime, true};
    fading_ = fadeFromSnapshot_ = false;
}

void Animator::CrossFadeInFixedTime(std::string_view state, float seconds) {
    if (!EnsureController()) {
        Log::Error("Animator on '{}': no controller to play '{}'", name(), state);
        return;
    }
    const int idx = controller_->FindState(state);
    if (idx < 0) {
        Log::Error("Animator on '{}': no state '{}'", name(), state);
        return;
    }
    // During a fade current_ is already the target, so this also catches a repeated request for
    // the same fade.
    if (idx == current_.state) return;
    // Written as a negation so that NaN switches at once too, instead of starting a fade that
    // could never finish.
    if (!(seconds > 0)) {
        current_ = {idx, 0, true};
        fading_ = fadeFromSnapshot_ = false;
        return;
    }
    if (fading_) {
        // A fade that has not shown a frame yet is simply redirected: its source
        // still plays. Once it has, the mixed pose is all we can fade from.
        if (fadeElapsed_ > 0) {
            snapshot_ = pose_;
            fadeFromSnapshot_ = true;
        }
    } else if (current_.state >= 0) {
        // The old state is copied before current_ is overwritten below; Evaluate goes on advancing
        // it while it fades out.
        source_ = current_;
        fadeFromSnapshot_ = false;
    } else {
        // No state to play on, so the fade starts from the last pose evaluated.
        snapshot_ = pose_;
        fadeFromSnapshot_ = true;
    }
    current_ = {idx, 0, true};
    fading_ = true;
    fadeDuration_ = seconds;
    fadeElapsed_ = 0;
}

const std::string& Animator::GetCurrentStateName() const {
    static const std::string none;
    const AnimatorController* c = controller();
    if (!c || current_.state < 0) return none;
    return c->states[static_cast<size_t>(current_.state)].name;
}

float Animator::GetCurrentStateTime() const {
    if (!controller() || current_.state < 0) return 0;
    // Normalized time 2.25 in a 0.8 s state gives 1.8 s. For a blend state the length depends on
    // its parameter, so this value can change without any time passing.
    return static_cast<float>(current_.normalizedTime * StateLength(current_.state));
}

float Animator::GetCurrentStateNormalizedTime() const {
    if (!controller() || current_.state < 0) return 0;
    return static_cast<float>(current_.normalizedTime);
}

// ---------------- parameters ----------------

void Animator::SetFloat(std::string_view name, float value) {
    const int idx = EnsureController() ? controller_->FindParameter(name) : -1;
    if (idx < 0) {
        WarnOnce("param:" + std::string(name),
                 fmt::format("Animator on '{}': no parameter '{}'", this->name(), name));
        return;
    }
    params_[static_cast<size_t>(idx)] = value;
}

float Animator::GetFloat(std::string_view name) const {
    const AnimatorController* c = controller();
    const int idx = c ? c->FindParameter(name) : -1;
    return idx < 0 ? 0.0f : params_[static_cast<size_t>(idx)];
}

void Animator::WarnOnce(const std::string& key, const std::string& text) {
    // Keys are prefixed by kind ("param:", "event:"), so a parameter and an event of the same name
    // each get their own warning.
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    Log::Warning("{}", text);
}

// ---------------- recorder ----------------

void Animator::StartRecording(int frameCount) {
    if (frameCount < 1 || frameCount > kMaxRecordedFrames) {
        Log::Warning("Animator on '{}': recording of {} frames clamped into 1..{}", name(),
                     frameCount, kMaxRecordedFrames);
        frameCount = std::clamp(frameCount, 1, kMaxRecordedFrames);
    }
    recording_.clear();
    recordLimit_ = frameCount;
    // The clock starts at 0 but is advanced before a frame is stored, so the first frame carries
    // its own frame time, not 0.
    recordClock_ = 0;
    mode_ = AnimatorRecorderMode::Record;
}

void Animator::StopRecording() {
    if (mode_ == AnimatorRecorderMode::Record) mode_ = AnimatorRecorderMode::Offline;
}

void Animator::StartPlayback() {
    StopRecording();
    if (recording_.empty())
        Log::Warning("Animator on '{}': playback with nothing recorded holds the pose", name());
    mode_ = AnimatorRecorderMode::Playback;
    // The first frame left may be later than the start of the recording. With a limit of 3 and
    // five frames of 0.1 s, the times kept are 0.3, 0.4 and 0.5, and playback begins at 0.3.
    playbackTime_ = recording_.empty() ? 0.0f : recording_.front().time;
}

void Animator::StopPlayback() {
    if (mode_ == AnimatorRecorderMode::Playback) mode_ = AnimatorRecorderMode::Offline;
}

float Animator::recorderStartTime() const {
    return recording_.empty() ? -1 : recording_.front().time;
}
float Animator::recorderStopTime() const {
    return recording_.empty() ? -1 : recording_.back().time;
}

void Animator::SetPlaybackTime(float seconds) {
    // With nothing recorded there is no span to clamp into; front() and back() must not be called
    // on an empty deque.
    playbackTime_ = recording_.empty()
                        ? seconds
                        : std::clamp(seconds, recording_.front().time, recording_.back().time);
}

// ---------------- binding ----------------

bool Animator::EnsureBound() {
    if (!EnsureController()) return false;
    Skeleton* sk = skeleton_.Get();
    if (!sk) {
        sk = gameObject()->GetComponent<Skeleton>();
        if (!sk) {
            sk = gameObject()->AddComponent<Skeleton>();
            sk->CaptureHierarchy();
        }
        skeleton_ = sk;
    }
    // Slots depend on both the controller's clips and the skeleton's bones, so a change of either
    // one makes the bindings stale.
    if (boundController_ != controller_.get() || boundSkeletonVersion_ != sk->version()) Rebind();
    return true;
}

int Animator::BindingOf(const AnimationClip* clip) const {
    for (size_t i = 0; i < bindings_.size(); ++i)
        if (bindings_[i].clip == clip) return static_cast<int>(i);
    return -1;
}

// Gives a slot to each bone that some clip of the controller moves, in order of first use. If clip
// A has tracks for hips and arm, and clip B for arm and head, the slots are hips 0, arm 1, head 2,
// and B's trackToSlot is {1, 2}. A clip used by several states is bound once.
void Animator::Rebind() {
    bindings_.clear();
    stateBindings_.clear();
    blendParams_.clear();
    animatedBones_.clear();
    channels_.clear();
    Skeleton* sk = skeleton_.Get();
    if (!sk || !EnsureController()) return;
    slotOfBone_.assign(static_cast<size_t>(sk->boneCount()), -1);
    const auto bind = [&](const AnimationClip* clip) {
        if (int b = BindingOf(clip); b >= 0) return b;
        ClipBinding cb;
        cb.clip = clip;
        for (const BoneTrack& tr : clip->tracks) {
            const int bone = sk->FindBone(tr.bone);
            if (bone < 0) {
                // The placeholder keeps trackToSlot parallel to the clip's tracks, because
                // SampleClip uses the same index for both.
                cb.trackToSlot.push_back(-1);
                continue;
            }
            int& slot = slotOfBone_[static_cast<size_t>(bone)];
            if (slot < 0) {
                slot = static_cast<int>(animatedBones_.size());
                animatedBones_.push_back(bone);
                channels_.push_back(0);
            }
            // The bits are the union over all clips of the controller. A bone is thus also written
            // while a clip without that channel plays, rather than keeping what the previous state
            // left there.
            unsigned char& ch = channels_[static_cast<size_t>(slot)];
            if (!tr.rotations.empty()) ch |= kRotation;
            if (!tr.positions.empty()) ch |= kPosition;
            if (!tr.scales.empty()) ch |= kScale;
            cb.trackToSlot.push_back(slot);
        }
        bindings_.push_back(std::move(cb));
        return static_cast<int>(bindings_.size()) - 1;
    };
    for (const AnimatorState& st : controller_->states) {
        std::vector<int> b;
        if (st.isBlend())
            for (const BlendMotion& m : st.motions) b.push_back(bind(m.clip.get()));
        else if (st.clip)
            b.push_back(bind(st.clip.get()));
        // A state without a clip gets an empty list but still an entry, since both vectors are
        // indexed by state.
        stateBindings_.push_back(std::move(b));
        blendParams_.push_back(st.isBlend() ? controller_->FindParameter(st.blendParameter) : -1);
    }
    const size_t n = animatedBones_.size();
    pose_.assign(n, BoneSample{});
    sourcePose_.assign(n, BoneSample{});
    scratch_.assign(n, BoneSample{});
    // Kept when the size still fits, so a fade from a frozen pose survives the rebind.
    if (snapshot_.size() != n) snapshot_.assign(n, BoneSample{});
    boundController_ = controller_.get();
    boundSkeletonVersion_ = sk->version();
}

// ---------------- sampling ----------------

void Animator::BlendWeights(int state, int& a, int& b, float& w) const {
    // Finds the two neighbouring motions around the parameter value and the weight of the upper
    // one. With thresholds 0, 1.5 and 4 and a value of 2, the result is a = 1, b = 2, w = 0.5 /
    // 2.5 = 0.2. Values outside the range give the first or last motion alone, and a missing
    // parameter counts as 0. The thresholds must ascend for the search to hold.
    const AnimatorState& st = controller_->states[static_cast<size_t>(state)];
    const auto& m = st.motions;
    const int n = static_cast<int>(m.size());
    const int pi = blendParams_[static_cast<size_t>(state)];
    const float v = pi >= 0 ? params_[static_cast<size_t>(pi)] : 0.0f;
    a = b = 0;
    w = 0;
    if (n <= 1 || v <= m.front().threshold) return;
    if (v >= m.back().threshold) {
        a = b = n - 1;
        return;
    }
    for (int i = 0; i + 1 < n; ++i) {
        const float lo = m[static_cast<size_t>(i)].threshold;
        const float hi = m[static_cast<size_t>(i) + 1].threshold;
        if (v < hi) {
            a = i;
            b = i + 1;
            w = hi > lo ? (v - lo) / (hi - lo) : 1.0f;
            return;
        }
    }
}

float Animator::StateLength(int state) const {
    const AnimatorState& st = controller_->states[static_cast<size_t>(state)];
    // Without a clip the length is one second, so normalized time simply counts seconds.
    if (!st.isBlend()) return st.clip ? st.clip->length : 1.0f;
    int a, b;
    float w;
    BlendWeights(state, a, b, w);
    const float la = st.motions[static_cast<size_t>(a)].clip->length;
    const float lb = st.motions[static_cast<size_t>(b)].clip->length;
    // Clips of 1.0 s and 0.5 s at weight 0.2 give 0.9 s, so the pace changes smoothly with the
    // parameter.
    return la + (lb - la) * w;
}

void Animator::SampleClip(int binding, double normalizedTime, std::vector<BoneSample>& out) {
    // Reset first: slots this clip has no track for would otherwise show values from an earlier
    // sample.
    std::fill(out.begin(), out.end(), BoneSample{});
    if (binding < 0) return;
    const ClipBinding& cb = bindings_[static_cast<size_t>(binding)];
    const AnimationClip& c = *cb.clip;
    // A looping clip uses the fraction, and floor keeps it in range for negative times too: 2.25
    // gives 0.25 and -0.25 gives 0.75. Other clips hold their first or last frame.
    const double local =
        c.loop ? normalizedTime - std::floor(normalizedTime) : std::clamp(normalizedTime, 0.0, 1.0);
    const float t = static_cast<float>(local) * c.length;
    for (size_t k = 0; k < cb.trackToSlot.size(); ++k) {
        const int slot = cb.trackToSlot[k];
        if (slot >= 0) out[static_cast<size_t>(slot)] = c.Sample(static_cast<int>(k), t);
    }
}

void Animator::SampleState(const Playback& p, std::vector<BoneSample>& out) {
    if (p.state < 0) {
        std::fill(out.begin(), out.end(), BoneSample{});
        return;
    }
    const auto& b = stateBindings_[static_cast<size_t>(p.state)];
    if (b.empty()) {
        std::fill(out.begin(), out.end(), BoneSample{});
        return;
    }
    if (b.size() == 1) {
        SampleClip(b[0], p.normalizedTime, out);
        return;
    }
    int ia, ib;
    float w;
    BlendWeights(p.state, ia, ib, w);
    // Both clips are sampled at the same normalized time, which keeps them in step even when their
    // lengths differ. The second goes through scratch_, so out must be a different buffer.
    SampleClip(b[static_cast<size_t>(ia)], p.normalizedTime, out);
    if (ia == ib || w <= 0) return;
    SampleClip(b[static_cast<size_t>(ib)], p.normalizedTime, scratch_);
    Mix(out, scratch_, w);
}

void Animator::Advance(Playback& p, float dt) {
    if (p.state < 0) return;
    const float len = StateLength(p.state);
    const float rate = controller_->states[static_cast<size_t>(p.state)].speed;
    // A step of 0.1 s at rate 2 in a 0.5 s state adds 0.4. The lower bound on the length avoids
    // dividing by zero.
    p.normalizedTime += static_cast<double>(dt) * rate / std::max(len, 1e-4f);
}

void Animator::CollectEvents(const Playback& before, const Playback& after) {
    if (after.state < 0) return;
    const AnimatorState& st = controller_->states[static_cast<size_t>(after.state)];
    const AnimationClip* clip = st.clip.get();
    if (st.isBlend()) {
        int a, b;
        float w;
        BlendWeights(after.state, a, b, w);
        // The heavier clip supplies the events; at exactly 0.5 that is the upper one.
        clip = st.motions[static_cast<size_t>(w < 0.5f ? a : b)].clip.get();
    }
    if (!clip || clip->events.empty()) return;
    // The test below excludes the start of the interval, so a fresh state begins slightly earlier
    // to include an event at its very start time.
    const double prev = before.fresh ? before.normalizedTime - 1e-9 : before.normalizedTime;
    const double cur = after.normalizedTime;
    // Nothing fires when time stands still or runs backwards.
    if (!(cur > prev)) return;
    for (const AnimationEvent& e : clip->events) {
        double ne = static_cast<double>(e.time) / clip->length;
        if (clip->loop) {
            // The end of a loop is the start of the next, so an event at 1.0 is handled as one at
            // 0.
            if (ne >= 1.0) ne -= 1.0;
            // Counts the loops in which the event time lies after prev and up to cur. From 0.9 to
            // 2.1, an event at 0.5 gives floor(1.6) - floor(0.4) = 1, and one at 0 gives 2 - 0 =
            // 2, so a long frame loses none.
            const long long n =
                static_cast<long long>(std::floor(cur - ne) - std::floor(prev - ne));
            for (long long k = 0; k < n; ++k) pendingEvents_.push_back(e.name);
        } else if (prev < ne && ne <= cur) {
            pendingEvents_.push_back(e.name);
        }
    }
}

void Animator::ApplyPose(const std::vector<BoneSample>& pose) {
    Skeleton* sk = skeleton_.Get();
    // A pose recorded under another binding may have a different size, and its slots would not
    // match these bones.
    if (!sk || pose.size() != animatedBones_.size()) return;
    for (size_t s = 0; s < animatedBones_.size(); ++s) {
        const int b = animatedBones_[s];
        GameObject* bone = sk->bone(b);
        if (!bone) continue;
        Transform& t = bone->transform();
        const unsigned char ch = channels_[s];
        // Samples are relative to the rest pose: rotation and scale multiply it, position is
        // added. A rest scale of 2 with a sample of 1.5 becomes 3.
        if (ch & kRotation) t.SetLocalRotation(sk->restRotation(b) * pose[s].rotation);
        if (ch & kPosition) t.SetLocalPosition(sk->restPosition(b) + pose[s].position);
        if (ch & kScale) t.SetLocalScale(sk->restScale(b) * pose[s].scale);
    }
}

void Animator::DeliverEvents() {
    if (pendingEvents_.empty()) return;
    std::vector<std::string> events;
    // Handlers may call back into this animator and queue new events, so the loop walks a list of
    // its own.
    events.swap(pendingEvents_);
    for (const std::string& ev : events) {
        // A handler may have disabled the animator; the events left in the local list are then
        // dropped.
        if (!isActiveAndEnabled()) break;
        if (!SendAnimationEvent(*gameObject(), ev))
            WarnOnce("event:" + ev, fmt::format("Animation event '{}' on '{}' has no receiver", ev,
                                                gameObject()->name()));
    }
}

// ---------------- the frame ----------------

void Animator::Evaluate(float deltaTime) {
    if (!EnsureBound()) return;
    if (mode_ == AnimatorRecorderMode::Playback) {
        if (recording_.empty()) return;
        // Recorded frames around the playback time, mixed by where it falls between them.
        auto it = std::lower_bound(recording_.begin(), recording_.end(), playbackTime_,
                                   [](const RecordedFrame& f, float t) { return f.time < t; });
        if (it == recording_.end()) it = std::prev(recording_.end());
        // lower_bound finds the first frame at or after the playback time, so this covers an exact
        // hit, a time before the first frame and one past the last.
        if (it == recording_.begin() || it->time <= playbackTime_) {
            ApplyPose(it->pose);
            return;
        }
        const RecordedFrame& hi = *it;
        const RecordedFrame& lo = *std::prev(it);
        // Mix indexes both poses by slot, so frames recorded before a rebind that changed the slot
        // count are skipped.
        if (lo.pose.size() != pose_.size() || hi.pose.size() != pose_.size()) return;
        const float span = hi.time - lo.time;
        scratch_ = lo.pose;
        // Between frames at 0.3 and 0.4, a playback time of 0.325 gives weight 0.25. The mix is
        // built in scratch_, so pose_ keeps the live pose.
        Mix(scratch_, hi.pose, span > 0 ? (playbackTime_ - lo.time) / span : 1.0f);
        ApplyPose(scratch_);
        return;
    }

    const float dt = deltaTime * speed_;
    // Kept so that CollectEvents can compare the play time before and after this step.
    const Playback before = current_;
    Advance(current_, dt);
    if (fading_) {
        if (!fadeFromSnapshot_) Advance(source_, dt);
        // Fades run in animator time: at speed 2 a 1 s fade takes half a second, and at speed 0 it
        // stands still.
        fadeElapsed_ += dt;
    }
    SampleState(current_, pose_);
    if (fading_) {
        if (fadeElapsed_ >= fadeDuration_ - kFadeEps) {
            fading_ = fadeFromSnapshot_ = false;
        } else {
            if (fadeFromSnapshot_)
                sourcePose_ = snapshot_;
            else
                SampleState(source_, sourcePose_);
            // After 0.1 s of a 0.4 s fade the new state weighs 0.25. Mix writes into its first
            // argument, so the swap brings the result back to pose_, where the recorder and a
            // later CrossFadeInFixedTime expect it.
            Mix(sourcePose_, pose_, fadeElapsed_ / fadeDuration_);
            pose_.swap(sourcePose_);
        }
    }
    ApplyPose(pose_);
    if (mode_ == AnimatorRecorderMode::Record) {
        // Uses the time before speed, so a recording plays back at the pace it was seen.
        recordClock_ += deltaTime;
        recording_.push_back({recordClock_, pose_});
        while (static_cast<int>(recording_.size()) > recordLimit_) recording_.pop_front();
    }
    CollectEvents(before, current_);
    // Cleared before the events go out: a handler may call Play, and clearing afterwards would
    // lose the new state's events at its start.
    current_.fresh = false;
    DeliverEvents();
}

}  // namespace engine
