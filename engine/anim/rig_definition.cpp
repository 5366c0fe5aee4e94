/*
 * Describes rigs as plain data, from JSON or from a few body proportions, without touching the
 * scene. LoadRigFile reads the text and ParseRig checks it, filling one RigDefinition in the order
 * figure, bones, visuals, spring. Each later section may name bones from the earlier ones, so the
 * order of the sections in the code is part of the format. AddStickFigure expands proportions into
 * bones and visuals, with Segment and Ball computing the placement of the parts. The first error
 * found stops the parse with a message.
 */
#include "engine/anim/rig_definition.h"

#include <cmath>
#include <fstream>

#include "engine/core/log.h"

namespace engine {

// Exact match, first hit wins. ParseRig calls it for names and parents of bones, for visuals and
// for the spring, so it sees the figure's bones as well as the listed ones.
int RigDefinition::FindBone(std::string_view bone) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == bone) return static_cast<int>(i);
    return -1;
}

namespace {

// Rotation turning +Y onto `dir`.
Quat FromUp(const Vec3& dir) {
    // `dir` must not be zero, as normalizing it would divide by zero; Segment checks the length
    // before calling. The two near-parallel cases are split off because the turn axis comes from
    // the cross product of the two directions, which vanishes there. Straight down is common,
    // since the limbs hang that way, and gets a half turn about Right.
    const Vec3 d = glm::normalize(dir);
    const float c = glm::dot(math::Up, d);
    if (c > 0.99999f) return Quat(1, 0, 0, 0);
    if (c < -0.99999f) return glm::angleAxis(glm::pi<float>(), math::Right);
    return glm::rotation(math::Up, d);
}

RigVisual Segment(std::string bone, RigShape shape, const Vec3& from, const Vec3& to, float radius,
                  const Color& color) {
    RigVisual v;
    v.bone = std::move(bone);
    v.shape = shape;
    v.position = (from + to) * 0.5f;
    const Vec3 d = to - from;
    const float len = glm::length(d);
    // Points that coincide give no direction, so the shape stays upright; a capsule then becomes a
    // ball of the given radius.
    v.rotation = len > 1e-6f ? FromUp(d) : Quat(1, 0, 0, 0);
    const float ends = shape == RigShape::Capsule ? 2 * radius : 0.0f;
    v.size = {2 * radius, len + ends, 2 * radius};
    v.color = color;
    return v;
}

RigVisual Ball(std::string bone, const Vec3& centre, float radius, const Color& color) {
    RigVisual v;
    v.bone = std::move(bone);
    v.shape = RigShape::Sphere;
    v.position = centre;
    v.size = Vec3(2 * radius);
    v.color = color;
    return v;
}

// Names are matched in lower case as written here. On an unknown name `out` keeps its value and
// the caller reports the error.
bool ParseShape(const std::string& s, RigShape& out) {
    if (s == "box")
        out = RigShape::Box;
    else if (s == "sphere")
        out = RigShape::Sphere;
    else if (s == "capsule")
        out = RigShape::Capsule;
    else if (s == "cylinder")
        out = RigShape::Cylinder;
    else
        return false;
    return true;
}

bool ParseFigure(const Json& j, StickFigureProportions& f, std::string& error) {
    if (!j.is_object()) {
        error = "'figure' is an object of proportions";
        return false;
    }
    struct FloatField {
        const char* name;
        float* value;
    };
    // The tables point into `f`, so a key found here is written straight to its field, and fields
    // the JSON leaves out keep their defaults. A new proportion needs a row here, or its key is
    // refused as unknown.
    const FloatField floats[] = {
        {"upperLeg", &f.upperLeg},
        {"lowerLeg", &f.lowerLeg},
        {"hipWidth", &f.hipWidth},
        {"torso", &f.torso},
        {"neck", &f.neck},
        {"headRadius", &f.headRadius},
        {"shoulderWidth", &f.shoulderWidth},
        {"upperArm", &f.upperArm},
        {"lowerArm", &f.lowerArm},
        {"limbRadius", &f.limbRadius},
        {"torsoRadius", &f.torsoRadius},
        {"handRadius", &f.handRadius},
        {"footLength", &f.footLength},
        {"hunch", &f.hunch},
        {"armSpread", &f.armSpread},
    };
    struct ColorField {
        const char* name;
        Color* value;
    };
    const ColorField colors[] = {{"bodyColor", &f.bodyColor},
                                 {"limbColor", &f.limbColor},
                                 {"headColor", &f.headColor},
                                 {"eyeColor", &f.eyeColor}};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        // get throws when a value has the wrong type; catching it inside the loop lets the message
        // name the key at fault.
        try {
            for (const auto& ff : floats)
                if (it.key() == ff.name) *ff.value = it.value().get<float>(), known = true;
            for (const auto& cf : colors)
                if (it.key() == cf.name) *cf.value = it.value().get<Color>(), known = true;
            if (it.key() == "eyes") f.eyes = it.value().get<bool>(), known = true;
        } catch (const std::exception& e) {
            error = "figure '" + it.key() + "': " + e.what();
            return false;
        }
        if (!known) {
            error = "figure: unknown proportion '" + it.key() + "'";
            return false;
        }
    }
    // Checked after the loop, so it covers the final mix of given values and defaults.
    if (f.upperLeg <= 0 || f.lowerLeg <= 0 || f.torso <= 0 || f.headRadius <= 0 ||
        f.upperArm <= 0 || f.lowerArm <= 0 || f.limbRadius <= 0) {
        error = "figure: lengths and radii must be > 0";
        return false;
    }
    return true;
}

bool ParseVisual(const Json& j, RigVisual& v, std::string& error) {
    if (!j.is_object() || !j.contains("bone") || !j.contains("shape")) {
        error = "a visual is an object with 'bone' and 'shape'";
        return false;
    }
    try {
        v.bone = j["bone"].get<std::string>();
        if (!ParseShape(j["shape"].get<std::string>(), v.shape)) {
            error = "visual on '" + v.bone + "': shape is box, sphere, capsule or cylinder";
            return false;
        }
        v.color = j.value("color", Color{});
        // Two ways to place a visual: a span with 'from', 'to' and 'radius', or position, rotation
        // and size. One end point is enough to choose the span form, so a forgotten partner is
        // reported instead of falling back to the other form. In a span, 'position', 'rotation'
        // and 'size' are not read.
        if (j.contains("from") || j.contains("to")) {
            if (!j.contains("from") || !j.contains("to") || !j.contains("radius")) {
                error = "visual on '" + v.bone + "': a span needs 'from', 'to' and 'radius'";
                return false;
            }
            const RigShape shape = v.shape;
            const Color color = v.color;
            v = Segment(v.bone, shape, j["from"].get<Vec3>(), j["to"].get<Vec3>(),
                        j["radius"].get<float>(), color);
        } else {
            v.position = j.value("position", Vec3(0));
            v.rotation = math::Euler(j.value("rotation", Vec3(0)));
            // Without a size the shape is 0.1 in each direction.
            v.size = j.value("size", Vec3(0.1f));
        }
    } catch (const std::exception& e) {
        error = "visual: " + std::string(e.what());
        return false;
    }
    return true;
}

bool ParseSpring(const Json& j, RigSpring& s, std::string& error) {
    if (!j.is_object() || !j.contains("bones") || !j["bones"].is_array()) {
        error = "'spring' is an object with a list of 'bones'";
        return false;
    }
    try {
        s.bones = j["bones"].get<std::vector<std::string>>();
        // The current value serves as the fallback, so settings left out keep the defaults of
        // RigSpring; only 'bones' is required.
        s.damping = j.value("damping", s.damping);
        s.elasticity = j.value("elasticity", s.elasticity);
        s.stiffness = j.value("stiffness", s.stiffness);
        s.gravity = j.value("gravity", s.gravity);
        s.endLength = j.value("endLength", s.endLength);
        s.enabled = j.value("enabled", s.enabled);
    } catch (const std::exception& e) {
        error = "spring: " + std::string(e.what());
        return false;
    }
    return true;
}

}  // namespace

// Appends to `bones` and `visuals` without looking for names already there. ParseRig calls it on a
// fresh rig and checks the listed bones against these names afterwards.
void RigDefinition::AddStickFigure(const StickFigureProportions& f) {
    // Lifts the legs so the feet rest near height 0. With upperLeg and lowerLeg 0.45 and
    // limbRadius 0.05, the ankle is at 0.06 and the hips at 0.96; the foot capsule, of radius
    // 0.0525 around the ankle, then has its underside at 0.0075.
    const float ankle = f.limbRadius * 1.2f;
    const float hipHeight = f.upperLeg + f.lowerLeg + ankle;
    // Splits the torso into hips to spine, spine to chest and chest to shoulders. The last is the
    // remainder, so the three add up to f.torso: 0.5 gives 0.06, 0.21 and 0.23.
    const float spineUp = 0.12f * f.torso, chestUp = 0.42f * f.torso;
    const float shoulderUp = f.torso - spineUp - chestUp;
    const float halfShoulders = f.shoulderWidth * 0.5f, halfHips = f.hipWidth * 0.5f;

    // Positions are relative to the parent bone. The calls below list parents before children, as
    // BuildRig needs to find them in one pass.
    const auto bone = [&](const char* name, const char* parent, Vec3 p, Vec3 euler = Vec3(0)) {
        bones.push_back({name, parent, p, math::Euler(euler)});
    };
    bone("Hips", "", {0, hipHeight, 0});
    bone("Spine", "Hips", {0, spineUp, 0});
    bone("Chest", "Spine", {0, chestUp, 0}, {f.hunch, 0, 0});
    // Takes back most of the chest's tilt so a hunched figure still looks ahead: with hunch 20 the
    // head turns by -16 and ends up 4 off upright.
    bone("Head", "Chest", {0, shoulderUp + f.neck, 0}, {-f.hunch * 0.8f, 0, 0});
    // One limb radius below the top of the chest, so the shoulder bar drawn at this height has its
    // upper edge at shoulderUp.
    const float armY = shoulderUp - f.limbRadius;
    // The two arms get opposite signs of armSpread and of the shoulder offset, which makes them
    // mirror images.
    bone("LeftUpperArm", "Chest", {-halfShoulders, armY, 0}, {0, 0, -f.armSpread});
    bone("LeftLowerArm", "LeftUpperArm", {0, -f.upperArm, 0});
    bone("LeftHand", "LeftLowerArm", {0, -f.lowerArm, 0});
    bone("RightUpperArm", "Chest", {halfShoulders, armY, 0}, {0, 0, f.armSpread});
    bone("RightLowerArm", "RightUpperArm", {0, -f.upperArm, 0});
    bone("RightHand", "RightLowerArm", {0, -f.lowerArm, 0});
    bone("LeftUpperLeg", "Hips", {-halfHips, 0, 0});
    bone("LeftLowerLeg", "LeftUpperLeg", {0, -f.upperLeg, 0});
    bone("RightUpperLeg", "Hips", {halfHips, 0, 0});
    bone("RightLowerLeg", "RightUpperLeg", {0, -f.upperLeg, 0});

    const Vec3 o(0);
    const float lr = f.limbRadius;
    // Torso and pelvis: thicker than the limbs so the body reads as a mass from above.
    visuals.push_back(
        Segment("Hips", RigShape::Capsule, {-halfHips, 0, 0}, {halfHips, 0, 0}, lr, f.bodyColor));
    // Reaches down to the hips, one spineUp below this bone, and up to the chest joint.
    // Neighbouring capsules share their end points at the joints, so their round ends overlap and
    // a bend opens no gap.
    visuals.push_back(Segment("Spine", RigShape::Capsule, {0, -spineUp, 0}, {0, chestUp, 0},
                              f.torsoRadius, f.bodyColor));
    visuals.push_back(
        Segment("Chest", RigShape::Capsule, o, {0, shoulderUp, 0}, f.torsoRadius, f.bodyColor));
    visuals.push_back(Segment("Chest", RigShape::Capsule, {-halfShoulders, armY, 0},
                              {halfShoulders, armY, 0}, lr, f.bodyColor));
    visuals.push_back(Segment("Chest", RigShape::Capsule, {0, shoulderUp, 0},
                              {0, shoulderUp + f.neck, 0}, lr * 0.8f, f.limbColor));
    // The centre sits slightly less than one radius above the joint, so the ball dips 0.05 of its
    // radius into the neck.
    visuals.push_back(Ball("Head", {0, f.headRadius * 0.95f, 0}, f.headRadius, f.headColor));
    if (f.eyes) {
        const float r = f.headRadius;
        // Measured from the head's centre the eyes lie at (0.38, 0.15, 0.82) radii, a distance of
        // about 0.92. With their own radius of 0.17 they stand out of the surface by about 0.09.
        // They sit on the +Z side, the way the feet point.
        for (float side : {-1.0f, 1.0f})
            visuals.push_back(
                Ball("Head", {side * 0.38f * r, r * 1.1f, r * 0.82f}, r * 0.17f, f.eyeColor));
    }
    // The names put together here must match the bones added above. Limb offsets have no x part,
    // so the same numbers serve both sides.
    for (const char* side : {"Left", "Right"}) {
        const std::string s = side;
        visuals.push_back(
            Segment(s + "UpperArm", RigShape::Capsule, o, {0, -f.upperArm, 0}, lr, f.limbColor));
        visuals.push_back(Segment(s + "LowerArm", RigShape::Capsule, o, {0, -f.lowerArm, 0},
                                  lr * 0.9f, f.limbColor));
        visuals.push_back(
            Ball(s + "Hand", {0, -f.handRadius * 0.7f, 0}, f.handRadius, f.limbColor));
        visuals.push_back(Segment(s + "UpperLeg", RigShape::Capsule, o, {0, -f.upperLeg, 0},
                                  lr * 1.1f, f.limbColor));
        visuals.push_back(
            Segment(s + "LowerLeg", RigShape::Capsule, o, {0, -f.lowerLeg, 0}, lr, f.limbColor));
        // The figure has no foot bone: the foot is drawn at the far end of the lower leg and moves
        // with it. It starts half a limb radius behind the ankle and points along +Z.
        visuals.push_back(Segment(s + "LowerLeg", RigShape::Capsule, {0, -f.lowerLeg, -lr * 0.5f},
                                  {0, -f.lowerLeg, f.footLength}, lr * 1.05f, f.limbColor));
    }
}

std::shared_ptr<RigDefinition> ParseRig(const Json& j, std::string& error) {
    if (!j.is_object()) {
        error = "a rig is a JSON object";
        return nullptr;
    }
    auto rig = std::make_shared<RigDefinition>();
    rig->name = j.value("name", std::string());
    if (rig->name.empty()) {
        error = "the rig has no 'name'";
        return nullptr;
    }
    // Comes first so that listed bones can hang from the figure's, such as a tail with parent
    // "Hips", and visuals and spring can name them.
    if (auto f = j.find("figure"); f != j.end()) {
        StickFigureProportions fig;
        if (!ParseFigure(*f, fig, error)) return nullptr;
        rig->AddStickFigure(fig);
    }
    if (auto b = j.find("bones"); b != j.end()) {
        if (!b->is_array()) {
            error = "'bones' is a list";
            return nullptr;
        }
        for (const Json& e : *b) {
            RigBone bone;
            try {
                // 'name' is required, so at() is used, which throws when it is missing; the other
                // fields fall back to no parent and a zero pose.
                bone.name = e.at("name").get<std::string>();
                bone.parent = e.value("parent", std::string());
                bone.position = e.value("position", Vec3(0));
                bone.rotation = math::Euler(e.value("rotation", Vec3(0)));
            } catch (const std::exception& ex) {
                error = "bone: " + std::string(ex.what());
                return nullptr;
            }
            // The figure's bones count too: after a 'figure', a listed "Hips" is refused. Unique
            // names matter because parents, visuals and the spring refer to bones by name alone.
            if (bone.name.empty() || rig->FindBone(bone.name) >= 0) {
                error = "bone '" + bone.name + "' is unnamed or listed twice";
                return nullptr;
            }
            // Asking for the parent first also rules out cycles and a bone that is its own parent,
            // since neither could be listed in such an order.
            if (!bone.parent.empty() && rig->FindBone(bone.parent) < 0) {
                error = "bone '" + bone.name + "': parent '" + bone.parent +
                        "' is not listed before it";
                return nullptr;
            }
            rig->bones.push_back(std::move(bone));
        }
    }
    if (auto v = j.find("visuals"); v != j.end()) {
        if (!v->is_array()) {
            error = "'visuals' is a list";
            return nullptr;
        }
        for (const Json& e : *v) {
            RigVisual vis;
            if (!ParseVisual(e, vis, error)) return nullptr;
            // An empty bone name is let through and means the root object, where BuildRig then
            // puts the visual.
            if (!vis.bone.empty() && rig->FindBone(vis.bone) < 0) {
                error = "visual on unknown bone '" + vis.bone + "'";
                return nullptr;
            }
            rig->visuals.push_back(std::move(vis));
        }
    }
    if (auto s = j.find("spring"); s != j.end()) {
        if (!ParseSpring(*s, rig->spring, error)) return nullptr;
        for (const std::string& b : rig->spring.bones)
            if (rig->FindBone(b) < 0) {
                error = "spring: unknown bone '" + b + "'";
                return nullptr;
            }
        // Set after the names have been checked. BuildRig adds a SpringBone by this flag, so a rig
        // without a 'spring' section gets none.
        rig->hasSpring = true;
    }
    return rig;
}

std::shared_ptr<RigDefinition> LoadRigFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Log::Error("Cannot open rig '{}'", path);
        return nullptr;
    }
    // With exceptions turned off, malformed text yields a discarded value, which is tested next.
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        Log::Error("Rig '{}' is not valid JSON", path);
        return nullptr;
    }
    std::string error;
    auto rig = ParseRig(j, error);
    if (!rig) Log::Error("Rig '{}': {}", path, error);
    return rig;
}

}  // namespace engine
