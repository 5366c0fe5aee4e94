#pragma once
// The forward renderer of one Runtime. It keeps the registry of cameras,
// lights and mesh renderers (they register themselves while enabled) and, in
// Phase::Render at order kRenderOrderCameras, draws every enabled camera into
// its target when a GL context is attached. Without a context the frame's
// render step returns at once.
//
// Per camera: a shadow pass (depth from the main directional light, fitted to
// what the camera sees up to RenderSettings' shadow distance), then the main
// pass: opaque queues front to back by batch, then transparent queues back to
// front. Renderers that share a mesh, a material and shadow flags are drawn as
// one instanced draw call per pass.
//
// Overlays (the UI) draw after the cameras: add a Phase::Render system with an
// order above kRenderOrderCameras.

#include <vector>

#include "engine/core/runtime.h"

namespace engine {

class Camera;
class Light;
class MeshRenderer;

inline constexpr int kRenderOrderCameras = 0;

struct RenderStats {
    int cameras = 0;           // cameras rendered this frame
    int visibleRenderers = 0;  // after culling, summed over cameras
    int drawCalls = 0;         // all passes
    int shadowDrawCalls = 0;
    int mainDrawCalls = 0;
    int maxDrawCallsPerPass = 0;
    int instancedBatches = 0;  // draw calls that drew more than one renderer
    // Material binds (shader, uniforms, textures, render state) plus switches of
    // the vertex array between draw calls, over all passes.
    int stateChanges = 0;
    double cpuMilliseconds = 0;  // main-thread time spent in RenderFrame, GL calls included
    // The engine's own share of it: gathering, culling, sorting and packing
    // instances (the rest is the driver taking the draw calls).
    double prepareMilliseconds = 0;
};

class RenderService : public Runtime::Service {
  public:
    RenderService();
    ~RenderService() override;

    // The service of the current Runtime (made on first use).
    static RenderService& Get();

    // Renders all enabled cameras now (what the Render phase does).
    void RenderFrame();
    // Renders one camera into its target now.
    void Render(Camera& camera);
    // Counters of the last RenderFrame (or Render).
    const RenderStats& lastFrame() const { return stats_; }

    // ---- registry (components call these from OnEnable / OnDisable) ----
    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(Light* l);
    void Remove(Light* l);
    void Add(MeshRenderer* r);
    void Remove(MeshRenderer* r);
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
    // The brightest enabled directional light, or nullptr.
    Light* mainLight() const;

    struct Gpu;

  private:
    void RenderCamera(Camera& camera);
    int systemId_ = -1;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<MeshRenderer*> renderers_;
    RenderStats stats_;
    Gpu* gpu_ = nullptr;  // GL objects, made with the first frame that has a context
};

}  // namespace engine
