/*
 * Keeps the build settings and the walkable layer of a scene's mesh and gathers the scene's static
 * colliders as triangles. The mesh itself belongs to NavService: a change here only marks it out
 * of date, and the service calls CollectGeometry when it next builds. BuildNavMesh asks for that
 * at once.
 */
#include "engine/nav/nav_mesh_surface.h"

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_service.h"
#include "engine/nav/nav_types.h"
#include "engine/physics/collider.h"

namespace engine {

NavMeshSurface::NavMeshSurface() {
    RegisterNavTypes();
}

void NavMeshSurface::SetSettings(const NavMeshBuildSettings& s) {
    settings_ = s;
    if (auto* svc = NavService::Find()) svc->SurfaceChanged(this);
}

void NavMeshSurface::SetWalkableLayer(std::string name) {
    walkableLayer_ = std::move(name);
    if (auto* svc = NavService::Find()) svc->SurfaceChanged(this);
}

bool NavMeshSurface::BuildNavMesh() {
    NavService& svc = NavService::Get();
    if (svc.activeSurface() != this) {
        Log::Warning(
            "NavMeshSurface on '{}' cannot build: it is not the enabled surface that provides the "
            "mesh",
            name());
        return false;
    }
    return svc.BuildNow(this);
}

// Never builds. After a change of settings it still gives the old mesh until the service needs a
// new one.
NavMesh* NavMeshSurface::navMesh() const {
    NavService* svc = NavService::Find();
    return svc && svc->meshSurface_ == this ? svc->mesh_.get() : nullptr;
}

void NavMeshSurface::CollectGeometry(NavGeometry& out) const {
    Scene* scene = gameObject() ? gameObject()->scene() : nullptr;
    if (!scene) return;
    const int walkable = Layers::NameToLayer(walkableLayer_);
    // The loop still runs: with walkable at -1 the colliders are gathered as obstacles, and the
    // build then fails for want of a walkable triangle.
    if (walkable < 0)
        Log::Warning("NavMeshSurface on '{}': no layer is named '{}', so nothing is walkable",
                     name(), walkableLayer_);
    std::vector<Vec3> tris;
    for (GameObject* root : scene->GetRootGameObjects()) {
        for (Collider* c : root->GetComponentsInChildren<Collider>()) {
            if (!c->isActiveAndEnabled() || c->isTrigger() || !c->isStatic()) continue;
            const NavSurfaceKind kind =
                c->layer() == walkable ? NavSurfaceKind::Walkable : NavSurfaceKind::Obstacle;
            tris.clear();
            c->GetWorldTriangles(tris);
            // Three points make a triangle. Testing i + 2 rather than size() - 2 matters for an
            // empty list, where the unsigned subtraction would wrap round.
            for (size_t i = 0; i + 2 < tris.size(); i += 3)
                out.AddTriangle(tris[i], tris[i + 1], tris[i + 2], kind);
        }
    }
}

void NavMeshSurface::Reflect(Reflector& r) {
    r.Field("agentRadius", settings_.agentRadius);
    r.Field("agentHeight", settings_.agentHeight);
    r.Field("agentClimb", settings_.agentClimb);
    r.Field("agentSlope", settings_.agentSlope);
    r.Field("cellSize", settings_.cellSize);
    r.Field("cellHeight", settings_.cellHeight);
    r.Field("tileSize", settings_.tileSize);
    r.Field("maxEdgeError", settings_.maxEdgeError);
    r.Field("maxObstacles", settings_.maxObstacles);
    r.Field("walkableLayer", walkableLayer_);
}

void NavMeshSurface::OnEnable() {
    NavService::Get().AddSurface(this);
}

void NavMeshSurface::OnDisable() {
    if (auto* svc = NavService::Find()) svc->RemoveSurface(this);
}

}  // namespace engine
