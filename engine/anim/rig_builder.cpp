/*
 * Builds the scene objects of a rig. BuildRig makes the bones first and records them by name, then
 * uses that table to hang the visuals and to pick the spring's bones, so the bone pass has to come
 * first. AddVisual turns a visual into one or more primitive parts, which AddPart creates as child
 * objects. StickFigure is the component side: it looks its rig up by name and calls BuildRig, with
 * an existing Skeleton on the object marking the work as done.
 */
#include "engine/anim/rig_builder.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/anim/anim_types.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/spring_bone.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

namespace {

// One part drawn with a shared primitive at a placement in its bone's space.
void AddPart(GameObject& bone, const std::string& name, PrimitiveType type, const Vec3& pos,
             const Quat& rot, const Vec3& scale, const Color& color) {
    GameObject* o = bone.CreateChild(name);
    o->transform().SetLocalPosition(pos);
    o->transform().SetLocalRotation(rot);
    o->transform().SetLocalScale(scale);
    auto* mr = o->AddComponent<MeshRenderer>();
    mr->SetMesh(Mesh::Primitive(type));
    mr->SetColor(color);
}

// `index` counts the visuals of one bone, so two boxes on the same bone get different names. A
// capsule's end spheres add "a" and "b" to the shared base name.
void AddVisual(GameObject& bone, const RigVisual& v, int index) {
    const std::string base = bone.name() + "_" + ToString(v.shape) + std::to_string(index);
    switch (v.shape) {
        case RigShape::Box:
            AddPart(bone, base, PrimitiveType::Box, v.position, v.rotation, v.size, v.color);
            return;
        case RigShape::Sphere:
            AddPart(bone, base, PrimitiveType::Sphere, v.position, v.rotation, v.size, v.color);
            return;
        case RigShape::Cylinder:
            // The primitive cylinder is 1 across and 2 tall.
            AddPart(bone, base, PrimitiveType::Cylinder, v.position, v.rotation,
                    {v.size.x, v.size.y * 0.5f, v.size.z}, v.color);
            return;
        case RigShape::Capsule: {
            const float d = v.size.x;
            if (std::abs(v.size.z - d) > 1e-4f || v.size.y < d) {
                // Not round across, or shorter than wide: the stretched primitive capsule.
                AddPart(bone, base, PrimitiveType::Capsule, v.position, v.rotation,
                        {v.size.x, v.size.y * 0.5f, v.size.z}, v.color);
                return;
            }
            // size.y is the full height with the round ends, so the straight part is what remains
            // after one diameter. Size {0.2, 1, 0.2} gives body 0.8: a cylinder scaled 0.4 in y,
            // as the primitive is 2 tall, and spheres of diameter 0.2 centred 0.4 either side of
            // the middle, 1 in total.
            const float body = v.size.y - d;
            // Part positions are in the bone's space, so the offset of the end spheres has to
            // follow the visual's own tilt.
            const Vec3 axis = v.rotation * math::Up;
            // As tall as wide, the capsule is a ball: the cylinder would have no height, and both
            // spheres fall on the same spot.
            if (body > 1e-4f)
                AddPart(bone, base, PrimitiveType::Cylinder, v.position, v.rotation,
                        {d, body * 0.5f, d}, v.color);
            for (int end : {-1, 1})
                AddPart(bone, base + (end < 0 ? "a" : "b"), PrimitiveType::Sphere,
                        v.position + axis * (0.5f * body * static_cast<float>(end)), v.rotation,
                        Vec3(d), v.color);
            return;
        }
    }
}

}  // namespace

Skeleton* BuildRig(const RigDefinition& rig, GameObject& root, const RigBuildOptions& options) {
    // Tested before anything is created, so a second call cannot add a second set of bones.
    if (Skeleton* existing = root.GetComponent<Skeleton>()) return existing;
    std::unordered_map<std::string, GameObject*> bones;
    // Keeps the rig's bone order for the Skeleton; the map by name has no order of its own.
    std::vector<GameObject*> order;
    // One pass is enough because parents are expected before their children. A bone with an
    // unknown parent is logged and left out, and its children then fail the same lookup and are
    // left out too.
    for (const RigBone& b : rig.bones) {
        GameObject* parent = &root;
        if (!b.parent.empty()) {
            auto it = bones.find(b.parent);
            if (it == bones.end()) {
                Log::Error("Rig '{}': bone '{}' names the unknown parent '{}'", rig.name, b.name,
                           b.parent);
                continue;
            }
            parent = it->second;
        }
        GameObject* o = parent->CreateChild(b.name);
        o->transform().SetLocalPosition(b.position);
        o->transform().SetLocalRotation(b.rotation);
        bones[b.name] = o;
        order.push_back(o);
    }
    if (options.visuals) {
        std::unordered_map<std::string, int> counts;
        for (const RigVisual& v : rig.visuals) {
            GameObject* bone = &root;
            if (!v.bone.empty()) {
                auto it = bones.find(v.bone);
                if (it == bones.end()) continue;
                bone = it->second;
            }
            // operator[] starts a bone's count at 0, and the numbering runs on across shapes: a
            // box then a sphere on one bone get 0 and 1.
            AddVisual(*bone, v, counts[v.bone]++);
        }
    }
    auto* sk = root.AddComponent<Skeleton>();
    for (GameObject* o : order) sk->AddBone(o);
    if (rig.hasSpring) {
        std::vector<GameObject*> sway;
        // Names without a built bone are passed over, so the spring gets the bones that exist, in
        // the order the rig lists them.
        for (const std::string& name : rig.spring.bones)
            if (auto it = bones.find(name); it != bones.end()) sway.push_back(it->second);
        auto* spring = root.AddComponent<SpringBone>();
        spring->SetBones(sway);
        SpringSettings st;
        st.damping = rig.spring.damping;
        st.elasticity = rig.spring.elasticity;
        st.stiffness = rig.spring.stiffness;
        st.gravity = rig.spring.gravity;
        st.endLength = rig.spring.endLength;
        spring->SetSettings(st);
        // Applied last, once the bones and settings are in place.
        spring->SetEnabled(rig.spring.enabled);
    }
    return sk;
}

StickFigure::StickFigure() {
    RegisterAnimationTypes();
}

void StickFigure::Reflect(Reflector& r) {
    r.Field("rig", rig_);
}

void StickFigure::Awake() {
    // Made in code, the figure gets its rig name after it woke and builds then.
    if (!rig_.empty()) Build();
}

bool StickFigure::Build() {
    // Judged by the Skeleton alone: after SetRig on a built figure this still returns true and
    // leaves the old bones as they are.
    if (gameObject()->GetComponent<Skeleton>()) return true;
    auto def = AnimationLibrary::FindRig(rig_);
    if (!def) {
        Log::Error("StickFigure on '{}': no rig '{}'", name(), rig_);
        return false;
    }
    BuildRig(*def, *gameObject());
    return true;
}

}  // namespace engine
