/*
 * Turns keyframed tracks into bone values at a time, and builds clips from JSON. LoadClipFile
 * reads a file and hands its JSON to ParseClip, which checks and fills the fields and ends with
 * Finish; sampling relies on the unit quaternions and closed loops that Finish leaves. Sample maps
 * play time through LocalTime, then each channel finds the key segment around that time and blends
 * it linearly or with a cubic. A parse failure yields an error text and nullptr, not a partly
 * filled clip.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/core/log.h"

namespace engine {

namespace {

// Slack in seconds for comparing key and event times with the clip's ends.
constexpr float kTimeEps = 1e-5f;

// Passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slopes, (p2 - p0) / 2 at
// the start and (p3 - p1) / 2 at the end.
template <class T>
T CatmullRom(const T& p0, const T& p1, const T& p2, const T& p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

// q and -q are the same rotation, but blending between opposite signs goes the long way round;
// this picks the sign nearer to ref.
Quat Align(const Quat& q, const Quat& ref) {
    return glm::dot(q, ref) < 0 ? -q : q;
}

// Index of the key segment [i, i + 1] that holds `t`, and the fraction within it.
// Returns false when `t` lies outside the keys (then `i` is the nearest key).
bool FindSegment(const std::vector<float>& times, float t, size_t& i, float& f) {
    const size_t n = times.size();
    // Needs at least one key. The early returns leave f untouched, so callers use values[i] alone.
    if (t <= times.front()) {
        i = 0;
        return false;
    }
    if (t >= times.back()) {
        i = n - 1;
        return false;
    }
    // The first key after t ends the segment: for times 0, 0.3, 0.6 and t = 0.45 it is index 2, so
    // i = 1 and f = 0.5. Of two keys at the same time the later one starts the segment, which
    // makes a step. The returns above guarantee that i + 1 exists.
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    i = static_cast<size_t>(it - times.begin()) - 1;
    const float span = times[i + 1] - times[i];
    f = span > 0 ? (t - times[i]) / span : 0.0f;
    return true;
}

// Neighbour indices for the cubic: a closed loop wraps over its duplicate end key.
void Neighbours(size_t i, size_t n, bool closedLoop, size_t& prev, size_t& next2) {
    // With n = 4 in a closed loop, key 3 stands for key 0 again, so the key before 0 is 2 and the
    // key after 3 is 1. An open track repeats its end key instead.
    if (i > 0)
        prev = i - 1;
    else
        prev = closedLoop && n >= 3 ? n - 2 : 0;
    if (i + 2 < n)
        next2 = i + 2;
    else
        next2 = closedLoop && n >= 3 ? 1 : n - 1;
}

template <class T>
T SampleChannel(const std::vector<float>& times, const std::vector<T>& values, float t,
                Interpolation interp, bool closedLoop) {
    size_t i = 0;
    float f = 0;
    if (!FindSegment(times, t, i, f)) return values[i];
    if (interp == Interpolation::Linear) return values[i] + (values[i + 1] - values[i]) * f;
    size_t p, q;
    Neighbours(i, values.size(), closedLoop, p, q);
    return CatmullRom(values[p], values[i], values[i + 1], values[q], f);
}

Quat SampleRotation(const std::vector<float>& times, const std::vector<Quat>& values, float t,
                    Interpolation interp, bool closedLoop) {
    size_t i = 0;
    float f = 0;
    if (!FindSegment(times, t, i, f)) return values[i];
    const Quat& a = values[i];
    const Quat b = Align(values[i + 1], a);
    if (interp == Interpolation::Linear) return glm::normalize(glm::slerp(a, b, f));
    size_t p, q;
    Neighbours(i, values.size(), closedLoop, p, q);
    // Finish aligns signs only along the track, so a neighbour reached by wrapping round the loop
    // can still have the opposite sign.
    const Quat c = Align(values[p], a);
    const Quat d = Align(values[q], b);
    // The cubic treats the four components separately, so its result leaves unit length and must
    // be normalised. Quat takes w first.
    const Vec4 v = CatmullRom(Vec4(c.x, c.y, c.z, c.w), Vec4(a.x, a.y, a.z, a.w),
                              Vec4(b.x, b.y, b.z, b.w), Vec4(d.x, d.y, d.z, d.w), f);
    return glm::normalize(Quat(v.w, v.x, v.y, v.z));
}

// Gives a looping track a key at both ends. With length 0.6 and keys A at 0.1 and B at 0.4, A is
// appended at 0.6 and then copied to 0. The end key must come first, since the start key copies
// its value. An empty channel stays empty.
template <class T>
void CloseLoop(std::vector<float>& times, std::vector<T>& values, float length) {
    if (times.empty()) return;
    if (times.back() < length - kTimeEps) {
        times.push_back(length);
        values.push_back(values.front());
    }
    if (times.front() > kTimeEps) {
        times.insert(times.begin(), 0.0f);
        values.insert(values.begin(), values.back());
    }
}

bool ClosedLoop(const AnimationClip& c, const std::vector<float>& times) {
    return c.loop && times.size() >= 3 && times.front() <= kTimeEps &&
           times.back() >= c.length - kTimeEps;
}

template <class T, class Read>
bool ParseKeys(const Json& arr, const char* what, const std::string& bone,
               std::vector<float>& times, std::vector<T>& values, Read read, std::string& error) {
    if (!arr.is_array()) {
        error = "bone '" + bone + "': '" + what + "' is not a list of [time, value] keys";
        return false;
    }
    for (const Json& k : arr) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number()) {
            error = "bone '" + bone + "': a '" + what + "' key is not [time, value]";
            return false;
        }
        const float t = k[0].get<float>();
        // Equal times pass, which allows a step; a descending one would break the binary search in
        // FindSegment.
        if (!times.empty() && t < times.back()) {
            error = "bone '" + bone + "': '" + what + "' key times do not ascend";
            return false;
        }
        try {
            values.push_back(read(k[1]));
        } catch (const std::exception& e) {
            error = "bone '" + bone + "': '" + what + "' value: " + e.what();
            return false;
        }
        times.push_back(t);
    }
    return true;
}

}  // namespace

float AnimationClip::LocalTime(float t) const {
    if (length <= 0) return 0;
    if (loop) {
        // fmod keeps the sign of t: with length 0.6, t = -0.1 gives -0.1, which is moved to 0.5. A
        // time of exactly length wraps to 0.
        float r = std::fmod(t, length);
        if (r < 0) r += length;
        return r;
    }
    return std::clamp(t, 0.0f, length);
}

// index must be a valid track, so a caller handles FindTrack's -1 first. A channel without keys
// keeps the BoneSample default, which is the rest pose.
BoneSample AnimationClip::Sample(int index, float t) const {
    BoneSample s;
    const BoneTrack& tr = tracks[static_cast<size_t>(index)];
    const float lt = LocalTime(t);
    if (!tr.rotations.empty())
        s.rotation = SampleRotation(tr.rotationTimes, tr.rotations, lt, interpolation,
                                    ClosedLoop(*this, tr.rotationTimes));
    if (!tr.positions.empty())
        s.position = SampleChannel(tr.positionTimes, tr.positions, lt, interpolation,
                                   ClosedLoop(*this, tr.positionTimes));
    if (!tr.scales.empty())
        s.scale = SampleChannel(tr.scaleTimes, tr.scales, lt, interpolation,
                                ClosedLoop(*this, tr.scaleTimes));
    return s;
}

int AnimationClip::FindTrack(std::string_view bone) const {
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].bone == bone) return static_cast<int>(i);
    return -1;
}

void AnimationClip::Finish() {
    // The negated test also catches NaN. ParseClip reports a bad length itself, so this
    // replacement serves clips filled by hand.
    if (!(length > 0)) length = 1.0f / 60.0f;
    // Stable, so events at the same time keep their listed order; clamping afterwards cannot upset
    // it.
    std::stable_sort(
        events.begin(), events.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    for (auto& e : events) e.time = std::clamp(e.time, 0.0f, length);
    for (BoneTrack& tr : tracks) {
        for (Quat& q : tr.rotations) q = glm::normalize(q);
        if (loop) {
            CloseLoop(tr.rotationTimes, tr.rotations, length);
            CloseLoop(tr.positionTimes, tr.positions, length);
            CloseLoop(tr.scaleTimes, tr.scales, length);
        }
        // Runs after closing so that an added end key is aligned too; each key follows its already
        // aligned predecessor.
        for (size_t i = 1; i < tr.rotations.size(); ++i)
            tr.rotations[i] = Align(tr.rotations[i], tr.rotations[i - 1]);
    }
}

std::shared_ptr<AnimationClip> ParseClip(const Json& j, std::string& error) {
    if (!j.is_object()) {
        error = "a clip is a JSON object";
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    // value() uses the default only when the field is absent; a field of the wrong type throws.
    try {
        clip->name = j.value("name", std::string());
        clip->length = j.value("length", 1.0f);
        clip->loop = j.value("loop", true);
        const std::string interp = j.value("interpolation", std::string("cubic"));
        if (interp == "cubic")
            clip->interpolation = Interpolation::Cubic;
        else if (interp == "linear")
            clip->interpolation = Interpolation::Linear;
        else {
            error = "'interpolation' is '" + interp + "', expected 'cubic' or 'linear'";
            return nullptr;
        }
    } catch (const std::exception& e) {
        error = std::string("clip header: ") + e.what();
        return nullptr;
    }
    if (clip->name.empty()) {
        error = "the clip has no 'name'";
        return nullptr;
    }
    if (!(clip->length > 0)) {
        error = "'length' must be > 0";
        return nullptr;
    }
    const auto readEuler = [](const Json& v) { return math::Euler(v.get<Vec3>()); };
    const auto readVec = [](const Json& v) { return v.get<Vec3>(); };
    if (auto it = j.find("bones"); it != j.end()) {
        if (!it->is_object()) {
            error = "'bones' is not an object of bone names";
            return nullptr;
        }
        for (auto b = it->begin(); b != it->end(); ++b) {
            BoneTrack tr;
            tr.bone = b.key() == "." ? std::string() : b.key();
            const Json& ch = b.value();
            if (!ch.is_object()) {
                error = "bone '" + b.key() + "' is not an object of channels";
                return nullptr;
            }
            for (auto c = ch.begin(); c != ch.end(); ++c) {
                bool ok = true;
                if (c.key() == "rotation")
                    ok = ParseKeys(c.value(), "rotation", b.key(), tr.rotationTimes, tr.rotations,
                                   readEuler, error);
                else if (c.key() == "position")
                    ok = ParseKeys(c.value(), "position", b.key(), tr.positionTimes, tr.positions,
                                   readVec, error);
                else if (c.key() == "scale")
                    ok = ParseKeys(c.value(), "scale", b.key(), tr.scaleTimes, tr.scales, readVec,
                                   error);
                else {
                    error = "bone '" + b.key() + "': unknown channel '" + c.key() + "'";
                    ok = false;
                }
                if (!ok) return nullptr;
            }
            clip->tracks.push_back(std::move(tr));
        }
    }
    if (auto it = j.find("events"); it != j.end()) {
        if (!it->is_array()) {
            error = "'events' is not a list";
            return nullptr;
        }
        for (const Json& e : *it) {
            AnimationEvent ev;
            // The order matters: contains() must pass before e[...] is used, since indexing a
            // const object with a missing key is undefined.
            if (!e.is_object() || !e.contains("time") || !e.contains("name") ||
                !e["time"].is_number() || !e["name"].is_string()) {
                error = "an event is not {\"time\": seconds, \"name\": text}";
                return nullptr;
            }
            ev.time = e["time"].get<float>();
            ev.name = e["name"].get<std::string>();
            // An event within the slack past the end passes here and is clamped to length by
            // Finish.
            if (ev.time < 0 || ev.time > clip->length + kTimeEps) {
                error = "event '" + ev.name + "' lies outside the clip";
                return nullptr;
            }
            clip->events.push_back(std::move(ev));
        }
    }
    clip->Finish();
    return clip;
}

std::shared_ptr<AnimationClip> LoadClipFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Log::Error("Cannot open animation clip '{}'", path);
        return nullptr;
    }
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        Log::Error("Animation clip '{}' is not valid JSON", path);
        return nullptr;
    }
    std::string error;
    auto clip = ParseClip(j, error);
    if (!clip) Log::Error("Animation clip '{}': {}", path, error);
    return clip;
}

}  // namespace engine
