/*
 * Plays one clip by writing local transforms as offsets from a remembered rest pose. Evaluate does
 * the work of a frame: it resolves the clip by name if needed, rebinds the tracks when the clip
 * has changed, advances the time, writes the pose and last sends the events passed on the way.
 * Play and Stop only set playing_, fresh_ and time_, which the next Evaluate acts on. Changing the
 * clip touches no targets either; Evaluate notices it by comparing boundClip_.
 */
#include "engine/anim/legacy_animation.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/anim/anim_types.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/internal/animation_system.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace engine {

namespace {

// Depth first: a child's whole subtree is searched before its next sibling, so with duplicate
// names the first in that order wins. `root` itself is not compared by name here.
GameObject* FindByName(GameObject* root, std::string_view name) {
    if (GameObject* g = root->Find(name)) return g;
    for (int i = 0; i < root->childCount(); ++i) {
        GameObject* c = root->GetChild(i);
        if (c->name() == name) return c;
        if (GameObject* g = FindByName(c, name)) return g;
    }
    return nullptr;
}

}  // namespace

LegacyAnimation::LegacyAnimation() {
    RegisterAnimationTypes();
}

void LegacyAnimation::Reflect(Reflector& r) {
    r.Field("clip", clipName_);
    r.Field("playAutomatically", playAutomatically_);
    r.Field("speed", speed_);
    // Loading may bring a new clip name, so the cached clip is dropped for EnsureClip to look up
    // again, and a missing clip may be logged once more. The clamp repeats the rule of SetSpeed,
    // which loading bypasses.
    if (r.mode() == Reflector::Mode::Load) {
        if (speed_ < 0) speed_ = 0;
        clip_.reset();
        missingLogged_ = false;
    }
}

void LegacyAnimation::OnEnable() {
    if (auto* s = AnimationSystem::Get()) s->Add(this);
}

void LegacyAnimation::Start() {
    // A player started by code before this point goes on and is not rewound.
    if (playAutomatically_ && !playing_) Play();
}

void LegacyAnimation::OnDisable() {
    if (auto* s = AnimationSystem::Find()) s->Remove(this);
}

void LegacyAnimation::SetClip(std::shared_ptr<const AnimationClip> clip) {
    clip_ = std::move(clip);
    clipName_ = clip_ ? clip_->name : std::string();
    missingLogged_ = false;
    if (playing_) Play();
}

void LegacyAnimation::SetClipName(std::string name) {
    clipName_ = std::move(name);
    clip_.reset();
    missingLogged_ = false;
    if (playing_) Play();
}

const AnimationClip* LegacyAnimation::clip() const {
    EnsureClip();
    return clip_.get();
}

// Const because clip() needs it, hence the mutable cache. A failed lookup is repeated on the next
// call, so a clip added to the library later is still picked up, while missingLogged_ keeps the
// error to one line per clip name set.
bool LegacyAnimation::EnsureClip() const {
    if (clip_) return true;
    if (clipName_.empty()) return false;
    clip_ = AnimationLibrary::FindClip(clipName_);
    if (!clip_ && !missingLogged_) {
        Log::Error("Animation on '{}': no clip '{}'", name(), clipName_);
        missingLogged_ = true;
    }
    return clip_ != nullptr;
}

void LegacyAnimation::Play() {
    playing_ = true;
    fresh_ = true;
    time_ = 0;
}

void LegacyAnimation::Stop() {
    playing_ = false;
    fresh_ = false;
    time_ = 0;
}

void LegacyAnimation::Bind() {
    std::vector<Target> old;
    // Rebinding happens while objects may still hold the previous clip's pose. Reading that as the
    // rest pose would pile offsets up: with rest height 1 and a clip offset of 0.5, the new clip
    // would start from 1.5. Hence the old targets are kept at hand to copy rest poses from.
    old.swap(targets_);
    boundClip_ = clip_.get();
    for (size_t k = 0; k < clip_->tracks.size(); ++k) {
        const std::string& bone = clip_->tracks[k].bone;
        GameObject* o = bone.empty() ? gameObject() : FindByName(gameObject(), bone);
        if (!o) {
            if (std::find(warned_.begin(), warned_.end(), bone) == warned_.end()) {
                warned_.push_back(bone);
                Log::Warning("Animation on '{}': clip '{}' animates '{}', which it does not have",
                             name(), clip_->name, bone);
            }
            continue;
        }
        Target t;
        t.object = o;
        t.track = static_cast<int>(k);
        // An object bound before keeps the rest pose it had then.
        auto prev = std::find_if(old.begin(), old.end(),
                                 [&](const Target& x) { return x.object.Get() == o; });
        if (prev != old.end()) {
            t.restPosition = prev->restPosition;
            t.restRotation = prev->restRotation;
            t.restScale = prev->restScale;
        } else {
            t.restPosition = o->transform().localPosition();
            t.restRotation = o->transform().localRotation();
            t.restScale = o->transform().localScale();
        }
        targets_.push_back(t);
    }
}

void LegacyAnimation::Evaluate(float deltaTime) {
    if (!playing_ || !EnsureClip()) return;
    const AnimationClip& c = *clip_;
    if (boundClip_ != &c) Bind();
    // Events are due when they lie after `prev` and up to time_. Right after Play the window opens
    // just before 0, otherwise an event at time 0 would be missed.
    const float prev = fresh_ ? time_ - 1e-6f : time_;
    time_ += deltaTime * speed_;
    if (!c.loop && time_ >= c.length) {
        time_ = c.length;
        playing_ = false;
    }
    for (const Target& t : targets_) {
        GameObject* o = t.object.Get();
        if (!o) continue;
        const BoneTrack& tr = c.tracks[static_cast<size_t>(t.track)];
        const BoneSample s = c.Sample(t.track, time_);
        Transform& x = o->transform();
        // Channels without keys are left alone, so other code can drive them, for instance the
        // position of an object whose clip only rotates it.
        if (!tr.rotations.empty()) x.SetLocalRotation(t.restRotation * s.rotation);
        if (!tr.positions.empty()) x.SetLocalPosition(t.restPosition + s.position);
        if (!tr.scales.empty()) x.SetLocalScale(t.restScale * s.scale);
    }
    fresh_ = false;
    std::vector<std::string> due;
    for (const AnimationEvent& e : c.events) {
        if (!(time_ > prev)) break;
        if (c.loop) {
            const double et = e.time >= c.length ? 0.0 : e.time;
            // Counts how often the event was passed, even if one frame spans several loops. With
            // length 1, an event at 0.25 and a step from 0.9 to 2.3: floor(2.05) - floor(0.65) =
            // 2, for the passes at 1.25 and 2.25. An event at or past the end counts as one at 0.
            const long long n = static_cast<long long>(std::floor((time_ - et) / c.length) -
                                                       std::floor((prev - et) / c.length));
            for (long long k = 0; k < n; ++k) due.push_back(e.name);
        } else if (prev < e.time && e.time <= time_) {
            due.push_back(e.name);
        }
    }
    // Wrapped only now, since the count above needs the unwrapped time. It must also precede the
    // delivery: a receiver may call Play, Stop or SetClip, and nothing after it may overwrite that
    // state or read the old clip. That is why `due` holds copies of the names.
    if (c.loop) time_ = std::fmod(time_, c.length);
    for (const std::string& ev : due) {
        // A receiver may have switched this player off, in which case the remaining events are
        // dropped.
        if (!isActiveAndEnabled()) break;
        if (!SendAnimationEvent(*gameObject(), ev) &&
            std::find(warned_.begin(), warned_.end(), "event:" + ev) == warned_.end()) {
            // The prefix keeps event names apart from the bone names that Bind stores in the same
            // list.
            warned_.push_back("event:" + ev);
            Log::Warning("Animation event '{}' on '{}' has no receiver", ev, name());
        }
    }
}

}  // namespace engine
