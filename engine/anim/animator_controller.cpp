/*
 * Turns the JSON form of an animator controller into a checked AnimatorController.
 * LoadControllerFile parses the text and logs failures; ParseController walks parameters, then
 * states, then the default state, and ParseState appends to the same controller. That order
 * matters: states look up the parameters declared before them, and the default state is looked up
 * among the finished states. The first problem found fills `error` and drops the half-built
 * controller, so on such an error the caller gets null and not a partial asset.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <fstream>

#include "engine/core/log.h"

namespace engine {

// Compares names exactly, case included, and the first match wins. ParseState uses a result >= 0
// to detect a repeated name, ParseController uses -1 to reject an unknown default state.
int AnimatorController::FindState(std::string_view state) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == state) return static_cast<int>(i);
    return -1;
}

// The result is a position in `parameters`; it stays right while entries are only appended, as the
// parser does.
int AnimatorController::FindParameter(std::string_view parameter) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameter) return static_cast<int>(i);
    return -1;
}

namespace {

bool ParseState(const Json& s, const ClipLookup& clips, AnimatorController& c, std::string& error) {
    AnimatorState st;
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) {
        error = "a state is an object with a 'name'";
        return false;
    }
    st.name = s["name"].get<std::string>();
    if (c.FindState(st.name) >= 0) {
        error = "state '" + st.name + "' is listed twice";
        return false;
    }
    // Captures `st` by reference and quotes st.name in its messages, so the name has to be set
    // first. An empty `clips` function counts as knowing no clip, because calling an empty
    // std::function would throw.
    const auto find = [&](const Json& name, std::shared_ptr<const AnimationClip>& out) {
        if (!name.is_string()) {
            error = "state '" + st.name + "': a clip is named by a string";
            return false;
        }
        out = clips ? clips(name.get<std::string>()) : nullptr;
        if (!out) {
            error = "state '" + st.name + "': unknown clip '" + name.get<std::string>() + "'";
            return false;
        }
        return true;
    };
    if (auto sp = s.find("speed"); sp != s.end()) {
        if (!sp->is_number() || sp->get<float>() < 0) {
            error = "state '" + st.name + "': 'speed' is a number >= 0";
            return false;
        }
        st.speed = sp->get<float>();
    }
    const bool hasClip = s.contains("clip"), hasBlend = s.contains("blend");
    // Equal flags mean both keys are present or both are missing, and either way the kind of the
    // state would be undecided.
    if (hasClip == hasBlend) {
        error = "state '" + st.name + "' needs exactly one of 'clip' and 'blend'";
        return false;
    }
    if (hasClip) {
        if (!find(s["clip"], st.clip)) return false;
    } else {
        const Json& b = s["blend"];
        // An empty motion list is refused because isBlend() tells the two kinds apart by it: such
        // a state would pass for a clip state with a null clip.
        if (!b.is_object() || !b.contains("parameter") || !b["parameter"].is_string() ||
            !b.contains("motions") || !b["motions"].is_array() || b["motions"].empty()) {
            error = "state '" + st.name +
                    "': 'blend' is {\"parameter\": name, \"motions\": [{\"clip\", \"threshold\"}]}";
            return false;
        }
        st.blendParameter = b["parameter"].get<std::string>();
        for (const Json& m : b["motions"]) {
            BlendMotion bm;
            if (!m.is_object() || !m.contains("clip") || !m.contains("threshold") ||
                !m["threshold"].is_number()) {
                error =
                    "state '" + st.name + "': a motion is {\"clip\": name, \"threshold\": value}";
                return false;
            }
            if (!find(m["clip"], bm.clip)) return false;
            bm.threshold = m["threshold"].get<float>();
            st.motions.push_back(std::move(bm));
        }
        // Stable, so motions with equal thresholds keep their listed order: 8, 0, 8 becomes 0, 8,
        // 8 with the first-listed 8 still ahead of the other.
        std::stable_sort(
            st.motions.begin(), st.motions.end(),
            [](const BlendMotion& a, const BlendMotion& b) { return a.threshold < b.threshold; });
        // A parameter missing from 'parameters' is added here with default 0, so a blend state's
        // parameter has an entry to be found. A declared one keeps its own default, and a second
        // state blending on the same name finds the entry the first one added.
        if (c.FindParameter(st.blendParameter) < 0)
            c.parameters.push_back({st.blendParameter, 0.0f});
    }
    c.states.push_back(std::move(st));
    return true;
}

}  // namespace

std::shared_ptr<AnimatorController> ParseController(const Json& j, const ClipLookup& clips,
                                                    std::string& error) {
    if (!j.is_object()) {
        error = "a controller is a JSON object";
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    c->name = j.value("name", std::string());
    if (c->name.empty()) {
        error = "the controller has no 'name'";
        return nullptr;
    }
    if (auto p = j.find("parameters"); p != j.end()) {
        if (!p->is_object()) {
            error = "'parameters' is an object of name: default value";
            return nullptr;
        }
        for (auto it = p->begin(); it != p->end(); ++it) {
            if (!it.value().is_number()) {
                error = "parameter '" + it.key() + "' has no numeric default";
                return nullptr;
            }
            c->parameters.push_back({it.key(), it.value().get<float>()});
        }
    }
    auto st = j.find("states");
    if (st == j.end() || !st->is_array() || st->empty()) {
        error = "'states' is a non-empty list";
        return nullptr;
    }
    for (const Json& s : *st)
        if (!ParseState(s, clips, *c, error)) return nullptr;
    if (auto d = j.find("defaultState"); d != j.end()) {
        // The lookup is stored and tested in one step, and runs only for a string. Without a
        // 'defaultState' key the index stays 0, which is a real state because the list was checked
        // to be non-empty.
        if (!d->is_string() || (c->defaultState = c->FindState(d->get<std::string>())) < 0) {
            error = "'defaultState' names no state";
            return nullptr;
        }
    }
    return c;
}

std::shared_ptr<AnimatorController> LoadControllerFile(const std::string& path,
                                                       const ClipLookup& clips) {
    std::ifstream in(path);
    if (!in) {
        Log::Error("Cannot open animator controller '{}'", path);
        return nullptr;
    }
    // The last argument turns parse exceptions off; bad text comes back as a discarded value
    // instead.
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        Log::Error("Animator controller '{}' is not valid JSON", path);
        return nullptr;
    }
    std::string error;
    auto c = ParseController(j, clips, error);
    if (!c) Log::Error("Animator controller '{}': {}", path, error);
    return c;
}

}  // namespace engine
