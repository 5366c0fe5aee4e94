#pragma once
// Keeps the figures a camera is handed in sight: level geometry standing
// between the camera and a target fades to `fadedAlpha` while it covers the
// target, and back to solid once it no longer does, each over `fadeTime` real
// seconds (eased, so nothing pops). Only the drawing changes: colliders,
// sight blockers and everything else about the geometry stay as they are.
//
// What fades is found each late update: colliders on `occluderLayers` (not
// triggers) near the lines from the camera to a few points on and around each
// target are candidates; one fades when a line to a point passes through the
// drawn bounds of one of its pieces. A candidate's pieces are the renderers on
// its object and below it, plus the decorations fixed to it: sibling objects
// without a collider of their own (a door frame beside its wall panel) go with
// the sibling collider they overlap most, so a frame fades with its lintel.
// Occluders lower than `lowOccluderHeight` above a target's feet (a crate it
// pushes) stay solid. Faded renderers leave a room's merged mesh for good and
// draw with a shared see-through copy of their material while not solid.
// Without a graphics device (a headless game) nothing is drawn, and nothing
// fades.
//
// Scene files hand it the targets and, in the camera's template, its camera:
//   {"type": "OccluderFade", "camera": ".", "targets": ["Player", "Zorelle"]}

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"

namespace game {

class OccluderFade : public engine::Component {
  public:
    std::vector<engine::Ref<engine::GameObject>> targets;  // kept in sight; empty ones skipped
    engine::Ref<engine::Camera> camera;  // whose view is kept clear; empty: nothing fades
    std::vector<std::string> occluderLayers{"Block"};  // layers whose colliders may fade
    float fadedAlpha = 0.25f;                          // [Limit: 0..1] opacity of faded geometry
    float fadeTime = 0.25f;          // [Units: s] [Limit: >= 0] real time of a fade out or in
    float targetHeight = 1.8f;       // [Units: m] [Limit: > 0] height of a target's points
    float keepRadius = 0.8f;         // [Units: m] [Limit: >= 0] ring of points around a target
    float lowOccluderHeight = 1.5f;  // [Units: m] lower occluders stay solid

    // The renderer is drawn see-through now (fading out, faded, or fading back in).
    bool IsFaded(const engine::MeshRenderer* renderer) const;
    // Opacity the renderer is drawn with: 1 when solid.
    float AlphaOf(const engine::MeshRenderer* renderer) const;
    // Renderers drawn see-through now.
    int fadedCount() const { return static_cast<int>(faded_.size()); }

    void Reflect(engine::Reflector& r) override;
    void LateUpdate() override;
    void OnDisable() override;  // everything is solid again at once

  private:
    struct Faded {
        engine::Ref<engine::MeshRenderer> renderer;
        std::shared_ptr<engine::Material> material;  // its shared material before the fade
        engine::Color color;                         // its colour before the fade
        float t = 0;                                 // 0 solid .. 1 fully faded
        bool covering = false;                       // covers a target this frame
    };
    // The renderers that cover a target seen from `eye` this frame.
    std::vector<engine::MeshRenderer*> FindCovering(const engine::Vec3& eye) const;
    Faded& Track(engine::MeshRenderer& renderer);
    void Apply(Faded& f);
    void Restore(Faded& f);
    std::shared_ptr<engine::Material> SeeThrough(engine::MeshRenderer& renderer);

    std::vector<Faded> faded_;
    // See-through copies by the material they copy (null: the renderer's shader's default).
    struct Copy {
        const engine::Material* source;
        std::string shader;
        std::shared_ptr<engine::Material> copy;
    };
    std::vector<Copy> copies_;
};

}  // namespace game
