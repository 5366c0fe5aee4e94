#include "game/camera/occluder_fade.h"

#include <algorithm>
#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/material.h"
#include "engine/render/static_batching.h"
#include "game/camera/occluder_colliders.h"

namespace game {

using engine::GameObject;
using engine::MeshRenderer;
using engine::Vec3;

namespace {

// [m] A line stops this short of its point, so a target standing against a
// wall is not covered by the wall it touches.
constexpr float kPointClearance = 0.05f;
// A target this far outside the view (in viewport units) is not kept in sight:
// walls between the camera and a figure off screen stay as they are.
constexpr float kViewMargin = 0.25f;

float OverlapVolume(const engine::Bounds& a, const engine::Bounds& b) {
    const Vec3 lo = glm::max(a.min(), b.min()), hi = glm::min(a.max(), b.max());
    const Vec3 s = glm::max(hi - lo, Vec3(0));
    return s.x * s.y * s.z;
}

bool IsUnder(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

engine::Bounds BoxOf(const SolidBox& b) {
    return engine::Bounds::FromMinMax(b.min, b.max);
}

// The pieces that fade with the occluder `c`: its object's renderers and the
// decorations of its siblings that it overlaps more than any other sibling does.
void CollectPieces(const SolidBox& c, std::vector<MeshRenderer*>& out) {
    GameObject* self = c.object;
    for (MeshRenderer* r : self->GetComponentsInChildren<MeshRenderer>()) out.push_back(r);
    GameObject* parent = self->parent();
    if (!parent) return;
    const engine::Bounds mine = BoxOf(c);
    // The siblings' own solid boxes, looked up once for the pairs below.
    struct Sibling {
        GameObject* object;
        bool solid;
        engine::Bounds box;
    };
    std::vector<Sibling> siblings;
    siblings.reserve(static_cast<size_t>(parent->childCount()));
    SolidBox other;
    for (int i = 0; i < parent->childCount(); ++i) {
        GameObject* s = parent->GetChild(i);
        if (s == self || !s->activeInHierarchy()) continue;
        const bool solid = SolidBoxOf(*s, other);
        siblings.push_back({s, solid, solid ? BoxOf(other) : engine::Bounds{}});
    }
    for (const Sibling& s : siblings) {
        if (s.solid) continue;
        auto* deco = s.object->GetComponent<MeshRenderer>();
        if (!deco) continue;
        const engine::Bounds db = deco->worldBounds();
        const float own = OverlapVolume(db, mine);
        if (own <= 0) continue;
        bool best = true;
        for (const Sibling& o : siblings)
            if (&o != &s && o.solid && OverlapVolume(db, o.box) > own) {
                best = false;
                break;
            }
        if (best)
            for (MeshRenderer* r : s.object->GetComponentsInChildren<MeshRenderer>())
                out.push_back(r);
    }
}

}  // namespace

void OccluderFade::Reflect(engine::Reflector& r) {
    r.Field("targets", targets);
    r.Field("camera", camera);
    r.Field("occluderLayers", occluderLayers);
    r.Field("fadedAlpha", fadedAlpha);
    r.Field("fadeTime", fadeTime);
    r.Field("targetHeight", targetHeight);
    r.Field("keepRadius", keepRadius);
    r.Field("lowOccluderHeight", lowOccluderHeight);
}

std::vector<MeshRenderer*> OccluderFade::FindCovering(const Vec3& eye) const {
    std::vector<MeshRenderer*> covering;
    const engine::Camera* cam = camera.Get();
    uint32_t mask = 0;
    for (const std::string& name : occluderLayers)
        if (const int l = engine::Layers::NameToLayer(name); l >= 0) mask |= 1u << l;
    if (!cam || mask == 0) return covering;

    // Across the view and into it, level with the floor.
    Vec3 across = cam->transform().right();
    across.y = 0;
    across = glm::length(across) > 1e-4f ? glm::normalize(across) : Vec3{1, 0, 0};
    const Vec3 into{-across.z, 0, across.x};

    std::vector<Vec3> points;
    std::vector<MeshRenderer*> pieces;
    for (const engine::Ref<GameObject>& ref : targets) {
        const GameObject* target = ref.Get();
        if (!target || !target->activeInHierarchy()) continue;
        const Vec3 feet = target->transform().position();
        const Vec3 seen = cam->WorldToViewportPoint(feet + Vec3{0, targetHeight / 2, 0});
        if (seen.z <= 0 || seen.x < -kViewMargin || seen.x > 1 + kViewMargin ||
            seen.y < -kViewMargin || seen.y > 1 + kViewMargin)
            continue;

        // The figure from its feet to its head, and a ring around it at knee
        // and waist height: what it steps into is kept in sight too.
        points.clear();
        for (float h : {0.25f, 0.5f, 1.0f}) points.push_back(feet + Vec3{0, h * targetHeight, 0});
        for (float h : {0.15f, 0.5f})
            for (const Vec3& side : {across, -across, into, -into})
                points.push_back(feet + side * keepRadius + Vec3{0, h * targetHeight, 0});

        engine::Bounds reach = engine::Bounds::FromMinMax(eye, eye);
        for (const Vec3& p : points) reach.Encapsulate(engine::Bounds{p, Vec3(0)});
        for (const SolidBox& c : SolidBoxesIn(reach.center, reach.extents, mask)) {
            if (IsUnder(c.object, target)) continue;
            if (c.max.y < feet.y + lowOccluderHeight) continue;
            pieces.clear();
            CollectPieces(c, pieces);
            bool covers = false;
            for (const MeshRenderer* r : pieces) {
                if (!r->isActiveAndEnabled() || !r->mesh()) continue;
                const engine::Bounds b = r->worldBounds();
                const Vec3 lo = b.min(), hi = b.max();
                for (const Vec3& p : points) {
                    const float len = glm::length(p - eye);
                    if (len <= kPointClearance) continue;
                    const Vec3 end = eye + (p - eye) * ((len - kPointClearance) / len);
                    if (engine::math::SegmentHitsBox(eye, end, lo, hi)) {
                        covers = true;
                        break;
                    }
                }
                if (covers) break;
            }
            if (covers) covering.insert(covering.end(), pieces.begin(), pieces.end());
        }
    }
    std::sort(covering.begin(), covering.end());
    covering.erase(std::unique(covering.begin(), covering.end()), covering.end());
    return covering;
}

void OccluderFade::LateUpdate() {
    if (!engine::GraphicsDevice::available()) {
        // The queries below push moved transforms into the physics world at
        // this moment of every frame, and a body moved by code steps
        // differently when it gets there only at the next step: a headless
        // game keeps the push so that it plays as a drawn one does.
        SyncPhysicsWorld();
        return;
    }
    for (Faded& f : faded_) f.covering = false;
    if (const engine::Camera* cam = camera.Get(); cam && cam->isActiveAndEnabled())
        for (MeshRenderer* r : FindCovering(cam->transform().position())) Track(*r).covering = true;

    const float step = fadeTime > 0 ? engine::Time::unscaledDeltaTime() / fadeTime : 1.0f;
    for (size_t i = 0; i < faded_.size();) {
        Faded& f = faded_[i];
        if (!f.renderer) {
            faded_.erase(faded_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        f.t = std::clamp(f.t + (f.covering ? step : -step), 0.0f, 1.0f);
        if (f.t <= 0 && !f.covering) {
            Restore(f);
            faded_.erase(faded_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Apply(f);
        ++i;
    }
}

void OccluderFade::OnDisable() {
    for (Faded& f : faded_) Restore(f);
    faded_.clear();
}

OccluderFade::Faded& OccluderFade::Track(MeshRenderer& renderer) {
    for (Faded& f : faded_)
        if (f.renderer == &renderer) return f;
    // A merged room mesh would keep drawing the piece solid.
    engine::StaticBatching::Remove(&renderer);
    Faded& f = faded_.emplace_back();
    f.renderer = &renderer;
    f.material = renderer.sharedMaterial();
    f.color = renderer.color();
    return f;
}

void OccluderFade::Apply(Faded& f) {
    MeshRenderer* r = f.renderer.Get();
    if (r->sharedMaterial() == f.material)
        if (auto copy = SeeThrough(*r)) r->SetSharedMaterial(std::move(copy));
    const float eased = f.t * f.t * (3 - 2 * f.t);
    engine::Color c = f.color;
    c.a *= 1 - (1 - std::clamp(fadedAlpha, 0.0f, 1.0f)) * eased;
    r->SetColor(c);
}

void OccluderFade::Restore(Faded& f) {
    MeshRenderer* r = f.renderer.Get();
    if (!r) return;
    r->SetSharedMaterial(f.material);
    r->SetColor(f.color);
}

std::shared_ptr<engine::Material> OccluderFade::SeeThrough(MeshRenderer& renderer) {
    const engine::Material* source = renderer.sharedMaterial().get();
    const std::string shader =
        source ? std::string()
               : (renderer.shaderName().empty() ? std::string("Standard") : renderer.shaderName());
    for (const Copy& c : copies_)
        if (c.source == source && c.shader == shader) return c.copy;
    // Without a graphics device nothing is drawn; the copy is made once one exists.
    if (!engine::GraphicsDevice::available()) return nullptr;
    std::shared_ptr<engine::Material> copy =
        source ? source->Clone() : engine::Material::Create(shader);
    if (!copy) return nullptr;
    engine::RenderState& state = copy->renderState();
    state.blend = engine::BlendMode::AlphaBlend;
    state.zWrite = false;
    // Still before the transparent queue: after the solid scene (so what stands
    // behind shows through), and still casting its shadow, so the light in the
    // room does not change as a wall fades.
    if (state.queue < engine::kQueueTransparent) state.queue = engine::kQueueTransparent - 1;
    copies_.push_back({source, shader, copy});
    return copy;
}

bool OccluderFade::IsFaded(const MeshRenderer* renderer) const {
    for (const Faded& f : faded_)
        if (f.renderer == renderer) return true;
    return false;
}

float OccluderFade::AlphaOf(const MeshRenderer* renderer) const {
    for (const Faded& f : faded_)
        if (f.renderer == renderer) {
            const float eased = f.t * f.t * (3 - 2 * f.t);
            return 1 - (1 - std::clamp(fadedAlpha, 0.0f, 1.0f)) * eased;
        }
    return 1.0f;
}

}  // namespace game
