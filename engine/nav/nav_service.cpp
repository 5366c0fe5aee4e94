/*
 * Owns the one nav mesh and crowd in use and moves agents and obstacles with them. The first
 * surface in the list provides the mesh; a change only sets dirty_, and the next call of mesh()
 * builds, so several changes cost one build. Each frame Step cuts moved obstacles anew, prepares
 * the agents, advances the crowd and writes its positions back to the transforms. Crowd indices
 * and carve ids are valid only for the current mesh and crowd, so DropMesh resets them all.
 */
#include "engine/nav/nav_service.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/nav/internal/nav_mesh_impl.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"

namespace engine {

namespace {

// Longer frames are stepped in parts: the crowd's steering is made for short steps.
constexpr float kMaxSubStep = 0.05f;
// Code that moves an agent farther than this in a frame places it anew.
constexpr float kWarpDistance = 1.0f;
// Slower than this an agent keeps its facing (steering jitter would turn it).
constexpr float kTurnMinSpeed = 0.1f;
// dtCrowd::init gives every corridor room for 256 polygons.
constexpr int kCorridorPolys = 255;
// Corners that Remaining follows one by one; beyond them it measures straight to the target.
constexpr int kRemainingCorners = 32;

Vec3 ToVec3(const float* p) {
    return {p[0], p[1], p[2]};
}

// maxSpeed is passed separately because braking and stopping lower it below the agent's own speed.
// The ranges grow with the radius: 0.5 m looks 6 m around for neighbours and 15 m ahead for
// shortcuts.
dtCrowdAgentParams AgentParams(const NavMeshAgent& a, float maxSpeed) {
    dtCrowdAgentParams p{};
    p.radius = std::max(a.radius(), 0.01f);
    p.height = std::max(a.height(), 0.01f);
    p.maxAcceleration = std::max(a.acceleration(), 0.0f);
    p.maxSpeed = std::max(maxSpeed, 0.0f);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    // No separation force: it pushes agents off their goals whenever anyone
    // stands near one. Avoidance and the crowd's overlap resolution keep them apart.
    p.separationWeight = 0;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

// Neighbours read both the actual and the desired velocity when they avoid an agent, so clearing
// only one would not show them a standing one.
void StopDead(dtCrowdAgent& ag) {
    dtVset(ag.vel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.dvel, 0, 0, 0);
}

}  // namespace

NavService::NavService() : runtime_(&Runtime::Current()) {
    system_ = runtime_->AddSystem(Phase::PostUpdate, [this] { Step(); });
}

NavService::~NavService() {
    // The system's callback holds this, so it must be gone before the service is. The crowd is
    // freed here too, ahead of the mesh it works on.
    runtime_->RemoveSystem(system_);
    if (crowd_) dtFreeCrowd(crowd_);
}

NavService& NavService::Get() {
    return Runtime::Current().GetService<NavService>();
}

NavService* NavService::Find() {
    return Runtime::HasCurrent() ? Runtime::Current().FindService<NavService>() : nullptr;
}

// A failed build clears dirty_ as well, so a scene without a usable floor is not built again every
// frame but only after the next change.
NavMesh* NavService::mesh() {
    if (dirty_) BuildNow(activeSurface());
    return mesh_.get();
}

NavMeshSurface* NavService::activeSurface() const {
    return surfaces_.empty() ? nullptr : surfaces_.front();
}

bool NavService::CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path) {
    NavMesh* m = mesh();
    if (!m) {
        path.ClearCorners();
        return false;
    }
    return m->CalculatePath(from, to, path);
}

bool NavService::SamplePosition(const Vec3& position, Vec3& hit, float maxDistance) {
    NavMesh* m = mesh();
    return m && m->SamplePosition(position, hit, maxDistance);
}

// Counts agents standing in the crowd; registered ones still waiting for a mesh or a place are
// left out.
int NavService::agentCount() const {
    return static_cast<int>(std::count_if(
        agents_.begin(), agents_.end(), [](const NavMeshAgent* a) { return a->crowdIndex_ >= 0; }));
}

// ---------------- surfaces and the mesh ----------------

void NavService::AddSurface(NavMeshSurface* s) {
    if (std::find(surfaces_.begin(), surfaces_.end(), s) != surfaces_.end()) return;
    surfaces_.push_back(s);
    if (surfaces_.size() == 1)
        dirty_ = true;
    else
        Log::Warning("NavMeshSurface on '{}' waits: '{}' already provides the nav mesh", s->name(),
                     surfaces_.front()->name());
}

void NavService::RemoveSurface(NavMeshSurface* s) {
    auto it = std::find(surfaces_.begin(), surfaces_.end(), s);
    if (it == surfaces_.end()) return;
    const bool wasActive = it == surfaces_.begin();
    surfaces_.erase(it);
    if (s == meshSurface_) DropMesh(false);
    // The next surface in line takes over and is built when the mesh is next needed. With none
    // left there is nothing to build.
    if (wasActive) dirty_ = !surfaces_.empty();
}

// A waiting surface needs no mark: its settings are read when its turn to build comes.
void NavService::SurfaceChanged(NavMeshSurface* s) {
    if (s == activeSurface()) dirty_ = true;
}

bool NavService::BuildNow(NavMeshSurface* s) {
    // A rebuild keeps where agents were going: they plan again on the new mesh.
    DropMesh(s != nullptr);
    // Cleared before the work starts: placing agents below plans their paths through mesh(), which
    // would start another build if the flag were still set.
    dirty_ = false;
    if (!s) return false;
    NavGeometry geometry;
    s->CollectGeometry(geometry);
    NavMeshBuildStats stats;
    mesh_ = NavMesh::Build(geometry, s->settings(), &stats);
    if (!mesh_) {
        Log::Error("NavMeshSurface on '{}': no nav mesh from {} triangles of its scene", s->name(),
                   geometry.triangleCount());
        // DropMesh kept these paths for a new mesh, and there is none.
        for (NavMeshAgent* a : agents_) a->hasPath_ = false;
        return false;
    }
    crowd_ = dtAllocCrowd();
    // The radius given here also sets how far the crowd looks for floor when an agent is added.
    // For agentRadius 0.4 it is max(1, 0.8) = 1, which Detour doubles to 2 m sideways.
    if (!crowd_ || !crowd_->init(kMaxCrowd, std::max(1.0f, 2 * s->settings().agentRadius),
                                 mesh_->impl().navMesh)) {
        Log::Error("NavMeshSurface on '{}': the crowd could not be set up", s->name());
        DropMesh(false);
        return false;
    }
    // One avoidance setting for every agent: adaptive sampling, 7 directions,
    // 2 rings, 3 refinements (Detour's "good" preset); a dozen agents stay well
    // inside the frame budget.
    dtObstacleAvoidanceParams avoid{};
    avoid.velBias = 0.5f;
    avoid.weightDesVel = 2.0f;
    avoid.weightCurVel = 0.75f;
    avoid.weightSide = 0.75f;
    avoid.weightToi = 2.5f;
    avoid.horizTime = 2.5f;
    avoid.gridSize = 33;
    avoid.adaptiveDivs = 7;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 3;
    // Slot 0 is the one AgentParams names as obstacleAvoidanceType.
    crowd_->setObstacleAvoidanceParams(0, &avoid);
    meshSurface_ = s;
    ++revision_;
    Log::Info("Nav mesh of '{}': {} polygons in {} tiles from {} triangles, {:.1f} ms", s->name(),
              stats.polygons, stats.tiles, geometry.triangleCount(), stats.buildMs);
    // Obstacles come first, so that agents are placed and plan their paths on a mesh that already
    // has the holes.
    for (NavMeshObstacle* o : obstacles_) ApplyObstacle(*o);
    for (NavMeshAgent* a : agents_) PlaceAgent(*a, a->transform().position());
    return true;
}

void NavService::DropMesh(bool keepPaths) {
    for (NavMeshAgent* a : agents_) {
        a->crowdIndex_ = -1;
        if (!keepPaths) a->hasPath_ = false;
        // No transform should match this value, so Step tries to place the agent again even if it
        // has not moved.
        a->triedVersion_ = ~0u;
    }
    for (NavMeshObstacle* o : obstacles_) {
        // Zeroed rather than removed one by one, since the cuts go with the mesh. A leftover id
        // could later remove someone else's cut from the next mesh.
        o->carveId_ = 0;
        o->standIn_ = -1;
    }
    // The crowd goes before the mesh it refers to.
    if (crowd_) dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    mesh_.reset();
    meshSurface_ = nullptr;
    ++revision_;
}

// ---------------- agents ----------------

void NavService::AddAgent(NavMeshAgent* a) {
    if (a->registered_) return;
    a->registered_ = true;
    agents_.push_back(a);
    // Without a current mesh the agent only waits in the list; BuildNow places everyone in it.
    if (mesh_ && !dirty_) PlaceAgent(*a, a->transform().position());
}

void NavService::RemoveAgent(NavMeshAgent* a) {
    if (!a->registered_) return;
    UnplaceAgent(*a);
    a->registered_ = false;
    a->hasPath_ = false;
    std::erase(agents_, a);
}

// Does nothing for an agent already in the crowd. After a failure triedVersion_ holds the
// transform's version, so Step tries again only once the object has moved.
void NavService::PlaceAgent(NavMeshAgent& a, const Vec3& position) {
    if (!crowd_ || a.crowdIndex_ >= 0) return;
    a.KeepSettingsInRange();
    const dtCrowdAgentParams params = AgentParams(a, a.isStopped_ ? 0 : a.speed_);
    const int idx = crowd_->addAgent(Ptr(position), &params);
    if (idx < 0) {
        Log::Error("NavMeshAgent on '{}': the crowd is full ({} agents and obstacles)", a.name(),
                   kMaxCrowd);
        a.triedVersion_ = a.transform().version();
        return;
    }
    const dtCrowdAgent* ag = crowd_->getAgent(idx);
    // addAgent hands out a slot even when no floor is near and only marks the agent invalid, so
    // the slot has to be given back.
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
        crowd_->removeAgent(idx);
        a.triedVersion_ = a.transform().version();
        if (!a.warnedOffMesh_)
            Log::Warning("NavMeshAgent on '{}' is not on the nav mesh at ({:.2f}, {:.2f}, {:.2f})",
                         a.name(), position.x, position.y, position.z);
        // Warns once, until a placement succeeds.
        a.warnedOffMesh_ = true;
        a.hasPath_ = false;
        return;
    }
    a.crowdIndex_ = idx;
    a.warnedOffMesh_ = false;
    a.appliedMaxSpeed_ = params.maxSpeed;
    a.paramsDirty_ = false;
    a.transform().SetPosition(ToVec3(ag->npos));
    // Read back from the transform, not from the crowd, so that rounding on the way is not taken
    // for a move by other code in PrepareAgent.
    a.written_ = a.transform().position();
    // A path kept across a re-placement is planned again from the new place.
    if (a.hasPath_) {
        NavPolyPath pp;
        if (AgentPath(a, a.destination_, pp))
            InstallPath(a, pp);
        else
            a.hasPath_ = false;
    }
}

void NavService::UnplaceAgent(NavMeshAgent& a) {
    if (a.crowdIndex_ < 0) return;
    if (crowd_) crowd_->removeAgent(a.crowdIndex_);
    a.crowdIndex_ = -1;
}

bool NavService::AgentPath(NavMeshAgent& a, const Vec3& target, NavPolyPath& out) {
    // Comes first because it may rebuild the mesh, which changes crowdIndex_ and the crowd read
    // below.
    NavMesh* m = mesh();
    if (!m) return false;
    const NavMesh::Impl& mi = m->impl();
    Vec3 start = a.transform().position();
    dtPolyRef startRef = 0;
    if (a.crowdIndex_ >= 0) {
        const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex_);
        start = ToVec3(ag->npos);
        startRef = ag->corridor.getFirstPoly();
        // Carving rebuilds tiles and makes their old references invalid. The agent then starts
        // from the nearest polygon, as one outside the crowd does.
        if (!mi.query->isValidPolyRef(startRef, &mi.filter)) startRef = 0;
    }
    if (!startRef) startRef = mi.NearestPoly(start, &start);
    return mi.FindPolyPath(startRef, start, target, out);
}

// The agent must be in the crowd, and the path must come from the current mesh.
void NavService::InstallPath(NavMeshAgent& a, const NavPolyPath& pp) {
    dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex_);
    const NavMesh::Impl& mi = mesh_->impl();
    // Must come before the lines below: it sets the target but also marks the request as pending,
    // which they overwrite.
    crowd_->requestMoveTarget(a.crowdIndex_, pp.targetRef, Ptr(pp.target));
    // The crowd would search again over the next frames; the path is known
    // already, so the agent follows it from this frame on.
    const int n = std::min(static_cast<int>(pp.polys.size()), kCorridorPolys);
    // A corridor must end on its last polygon. Of a path of 300 polygons the first 255 are kept,
    // and the end moves to the point of polys[254] nearest the target.
    Vec3 end = pp.end;
    if (n < static_cast<int>(pp.polys.size()))
        mi.query->closestPointOnPoly(pp.polys[n - 1], Ptr(pp.target), Ptr(end), nullptr);
    ag->corridor.setCorridor(Ptr(end), pp.polys.data(), n);
    // The walls collected around the agent belong to its old corridor; the crowd gathers them
    // again.
    ag->boundary.reset();
    ag->partial = !pp.complete;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    ag->targetReplanTime = 0;
    a.hasPath_ = true;
    a.destination_ = pp.target;
}

// Length of the way left, along the corners. Legs of 3 m and 4 m with the last corner flagged as
// the end give 7; without the flag, and with the target 5 m further on, 12.
float NavService::Remaining(const NavMeshAgent& a) {
    dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex_);
    NavMesh::Impl& mi = mesh_->impl();
    float corners[kRemainingCorners * 3];
    unsigned char flags[kRemainingCorners];
    dtPolyRef polys[kRemainingCorners];
    const int n =
        ag->corridor.findCorners(corners, flags, polys, kRemainingCorners, mi.query, &mi.filter);
    float d = 0;
    Vec3 prev = ToVec3(ag->npos);
    for (int i = 0; i < n; ++i) {
        const Vec3 c = ToVec3(corners + 3 * i);
        d += glm::distance(prev, c);
        prev = c;
    }
    // No corners are left close to the goal, and the end flag is missing when the list was cut
    // short. Both cases are finished with a straight line.
    if (n == 0 || !(flags[n - 1] & DT_STRAIGHTPATH_END))
        d += glm::distance(prev, ToVec3(ag->corridor.getTarget()));
    return d;
}

void NavService::PrepareAgent(NavMeshAgent& a) {
    a.KeepSettingsInRange();
    dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex_);
    const Vec3 pos = a.transform().position();
    // written_ is the position the service last gave the object, so a difference of more than 1 mm
    // was made by other code.
    if (glm::distance(pos, a.written_) > 1e-3f) {
        // Code moved the object: near moves slide along the mesh, far ones re-place.
        if (glm::distance(pos, ToVec3(ag->npos)) <= kWarpDistance) {
            NavMesh::Impl& mi = mesh_->impl();
            ag->corridor.movePosition(Ptr(pos), mi.query, &mi.filter);
            dtVcopy(ag->npos, ag->corridor.getPos());
        } else {
            UnplaceAgent(a);
            PlaceAgent(a, pos);
            if (a.crowdIndex_ < 0) return;
            // The new placement may have taken another slot, so the old pointer must not be used.
            ag = crowd_->getEditableAgent(a.crowdIndex_);
        }
        a.written_ = pos;
    }
    // Braking: the speed that still stops stoppingDistance short of the end.
    float maxSpeed = a.isStopped_ ? 0 : a.speed_;
    if (a.hasPath_ && maxSpeed > 0 && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        const float acc = std::max(a.acceleration_, 1e-3f);
        // Distance needed to stop, v * v / 2a: at 4 m/s with an acceleration of 8 it is 1 m. With
        // 0.25 m left, the speed below becomes sqrt(2 * 8 * 0.25) = 2 m/s.
        const float brake = maxSpeed * maxSpeed / (2 * acc);
        // A straight line is never longer than the path, so this cheap test spares the corner
        // search while the end is surely too far off to brake.
        const float straight = glm::distance(ToVec3(ag->npos), ToVec3(ag->corridor.getTarget()));
        if (straight <= a.stoppingDistance_ + brake) {
            const float left = Remaining(a) - a.stoppingDistance_;
            maxSpeed = left <= 0 ? 0 : std::min(maxSpeed, std::sqrt(2 * acc * left));
        }
    }
    if (a.paramsDirty_ || maxSpeed != a.appliedMaxSpeed_) {
        const dtCrowdAgentParams params = AgentParams(a, maxSpeed);
        crowd_->updateAgentParameters(a.crowdIndex_, &params);
        a.appliedMaxSpeed_ = maxSpeed;
        a.paramsDirty_ = false;
    }
}

void NavService::WriteAgent(NavMeshAgent& a, float dt) {
    const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex_);
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
        // Its floor was carved away under it with no mesh near enough to step to.
        Log::Warning("NavMeshAgent on '{}' lost the nav mesh under it", a.name());
        UnplaceAgent(a);
        a.hasPath_ = false;
        // It now waits until its object moves before it is placed again.
        a.triedVersion_ = a.transform().version();
        return;
    }
    if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) a.hasPath_ = false;
    Transform& t = a.transform();
    t.SetPosition(ToVec3(ag->npos));
    a.written_ = t.position();
    // Height is left out, so that agents stay upright on ramps.
    const Vec3 v{ag->vel[0], 0, ag->vel[2]};
    if (dt > 0 && glm::length(v) > kTurnMinSpeed)
        t.SetRotation(
            math::RotateTowards(t.rotation(), math::LookRotation(v), a.angularSpeed_ * dt));
}

// ---------------- obstacles ----------------

void NavService::AddObstacle(NavMeshObstacle* o) {
    if (o->registered_) return;
    o->registered_ = true;
    obstacles_.push_back(o);
    if (mesh_ && !dirty_) ApplyObstacle(*o);
}

void NavService::RemoveObstacle(NavMeshObstacle* o) {
    if (!o->registered_) return;
    ClearObstacle(*o);
    o->registered_ = false;
    std::erase(obstacles_, o);
}

void NavService::ObstacleChanged(NavMeshObstacle* o) {
    // While a build is pending nothing is applied; BuildNow reads the current values of all
    // obstacles.
    if (o->registered_ && mesh_ && !dirty_) ApplyObstacle(*o);
}

void NavService::ApplyObstacle(NavMeshObstacle& o) {
    ClearObstacle(o);
    if (!mesh_) return;
    // Kept as the state that Step compares later moves with.
    o.applied_ = o.WorldBox();
    o.seenVersion_ = o.transform().version();
    if (o.carving_) {
        o.carveId_ = mesh_->AddObstacle(o.applied_);
        ++revision_;
        return;
    }
    if (!crowd_) return;
    // A still agent as wide as the box: the others steer around it.
    const Vec3& h = o.applied_.halfExtents;
    dtCrowdAgentParams p{};
    // Half the diagonal, so that the circle holds the whole footprint: half extents of 0.6 and 0.8
    // give a radius of 1. Speed and acceleration stay zero.
    p.radius = std::max(std::sqrt(h.x * h.x + h.z * h.z), 0.01f);
    p.height = std::max(2 * h.y, 0.01f);
    p.collisionQueryRange = p.radius;
    p.pathOptimizationRange = p.radius;
    // The crowd places agents by their feet, the box by its middle.
    const Vec3 foot = o.applied_.center - Vec3(0, h.y, 0);
    const int idx = crowd_->addAgent(Ptr(foot), &p);
    if (idx < 0) {
        Log::Error("NavMeshObstacle on '{}': the crowd is full", o.name());
        return;
    }
    const dtCrowdAgent* ag = crowd_->getAgent(idx);
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
        crowd_->removeAgent(idx);
        return;  // off the mesh: nobody walks there to avoid it
    }
    o.standIn_ = idx;
    o.standInAt_ = ToVec3(ag->npos);
    // Remembered so that HoldStandIns can put the corridor back without searching the mesh.
    o.standInPoly_ = ag->corridor.getFirstPoly();
}

void NavService::ClearObstacle(NavMeshObstacle& o) {
    if (o.carveId_ && mesh_) {
        mesh_->RemoveObstacle(o.carveId_);
        ++revision_;
    }
    o.carveId_ = 0;
    if (o.standIn_ >= 0 && crowd_) crowd_->removeAgent(o.standIn_);
    o.standIn_ = -1;
}

// The crowd pushes overlapping agents apart even if their top speed is zero. Corridor and position
// are both put back, or the next step would go on from the pushed place.
void NavService::HoldStandIns() {
    for (NavMeshObstacle* o : obstacles_) {
        if (o->standIn_ < 0) continue;
        dtCrowdAgent* ag = crowd_->getEditableAgent(o->standIn_);
        ag->corridor.reset(o->standInPoly_, Ptr(o->standInAt_));
        dtVcopy(ag->npos, Ptr(o->standInAt_));
        StopDead(*ag);
    }
}

// ---------------- the frame ----------------

void NavService::Step() {
    if (!mesh() || !crowd_) return;
    for (NavMeshObstacle* o : obstacles_) {
        if (o->transform().version() == o->seenVersion_) continue;
        // Marked as seen even when the move is too small to act on. The comparison is with the
        // applied box, so small moves add up: at a threshold of 0.1, steps of 0.04 cut anew on the
        // third, at 0.12.
        o->seenVersion_ = o->transform().version();
        const NavObstacleBox box = o->WorldBox();
        const bool moved =
            glm::distance(box.center, o->applied_.center) > o->moveThreshold_ ||
            glm::distance(box.halfExtents, o->applied_.halfExtents) > 0.01f ||
            std::abs(math::DeltaAngle(box.yawDegrees, o->applied_.yawDegrees)) > 1.0f;
        if (moved) ApplyObstacle(*o);
    }
    for (NavMeshAgent* a : agents_) {
        if (a->crowdIndex_ >= 0)
            PrepareAgent(*a);
        else if (a->transform().version() != a->triedVersion_)
            PlaceAgent(*a, a->transform().position());
    }
    const float dt = Time::deltaTime();
    if (dt > 0) {
        ++revision_;
        // A frame of 0.12 s is 2.4 limits long, so it runs as 3 steps of 0.04 s.
        const int steps = static_cast<int>(std::ceil(dt / kMaxSubStep));
        for (int i = 0; i < steps; ++i) {
            crowd_->update(dt / static_cast<float>(steps), nullptr);
            HoldStandIns();
        }
    }
    // Runs at dt 0 too, so an agent moved by code while time stands still is put on the mesh at
    // once.
    for (NavMeshAgent* a : agents_)
        if (a->crowdIndex_ >= 0) WriteAgent(*a, dt);
}

}  // namespace engine
