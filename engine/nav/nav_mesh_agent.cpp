/*
 * Connects a walking component to the nav service's crowd. Setters store values and mark those the
 * crowd needs as dirty, while path calls plan through the service and install the result on the
 * crowd agent. The state queries read the crowd agent directly, so they depend on crowdIndex_
 * being 0 or more and fall back to fixed answers otherwise. Enabling and disabling add the agent
 * to the service and take it out.
 */
#include "engine/nav/nav_mesh_agent.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/nav/internal/nav_mesh_impl.h"
#include "engine/nav/nav_service.h"
#include "engine/nav/nav_types.h"

namespace engine {

NavMeshAgent::NavMeshAgent() {
    RegisterNavTypes();
}
NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::SetSpeed(float v) {
    // std::max lets a NaN in its first argument through; KeepSettingsInRange is what replaces it.
    speed_ = std::max(v, 0.0f);
    paramsDirty_ = true;
}
void NavMeshAgent::SetAcceleration(float v) {
    acceleration_ = std::max(v, 0.0f);
    paramsDirty_ = true;
}
void NavMeshAgent::SetAngularSpeed(float v) {
    // Crowd parameters have no field for turning speed or stopping distance, so these two setters
    // do not mark them dirty.
    angularSpeed_ = std::max(v, 0.0f);
}
void NavMeshAgent::SetStoppingDistance(float v) {
    stoppingDistance_ = std::max(v, 0.0f);
}
void NavMeshAgent::SetRadius(float v) {
    radius_ = std::max(v, 0.01f);
    paramsDirty_ = true;
}
void NavMeshAgent::SetHeight(float v) {
    height_ = std::max(v, 0.01f);
    paramsDirty_ = true;
}
void NavMeshAgent::SetIsStopped(bool stopped) {
    isStopped_ = stopped;
    paramsDirty_ = true;
}

void NavMeshAgent::KeepSettingsInRange() {
    auto keep = [this](float& v, const char* field, float lo, float hi) {
        if (v >= lo && v <= hi) return;  // NaN falls through to the lower limit
        // A speed of 250 becomes 100 and one of -1 becomes 0. NaN is not above hi, so it becomes
        // lo.
        const float kept = v > hi ? hi : lo;
        Log::Warning("NavMeshAgent on '{}': {} {} is outside {}..{}; {} is used", name(), field, v,
                     lo, hi, kept);
        v = kept;
        paramsDirty_ = true;
    };
    keep(speed_, "speed", 0, kMaxSpeed);
    keep(acceleration_, "acceleration", 0, kMaxAcceleration);
    keep(angularSpeed_, "angularSpeed", 0, kMaxAngularSpeed);
    keep(stoppingDistance_, "stoppingDistance", 0, kMaxStoppingDistance);
    keep(radius_, "radius", kMinSize, kMaxRadius);
    keep(height_, "height", kMinSize, kMaxHeight);
}

bool NavMeshAgent::CalculatePath(const Vec3& target, NavMeshPath& path) {
    path.ClearCorners();
    NavService& svc = NavService::Get();
    if (!svc.mesh()) return false;
    if (!cache_) cache_ = std::make_unique<NavPolyPath>();
    // Reset before the plan overwrites the cache, so a failure does not leave the old target and
    // revision matched with new contents. Both are set again after success.
    cacheRevision_ = 0;
    if (!svc.AgentPath(*this, target, *cache_) || !svc.mesh_->impl().StraightPath(*cache_, path))
        return false;
    cacheTarget_ = target;
    cacheRevision_ = svc.revision_;
    // A partial path returns false but stays cached, so SetDestination can still walk it.
    return cache_->complete;
}

bool NavMeshAgent::SetDestination(const Vec3& target) {
    NavService& svc = NavService::Get();
    svc.mesh();
    // An enabled agent that is not in the crowd gets another try from where its object stands now.
    if (registered_ && crowdIndex_ < 0) svc.PlaceAgent(*this, transform().position());
    if (crowdIndex_ < 0) {
        if (!warnedOffMesh_)
            Log::Warning("SetDestination on '{}': the agent is not on a nav mesh", name());
        warnedOffMesh_ = true;
        return false;
    }
    // The target must match exactly and the revision must be unchanged; otherwise the path is
    // planned anew.
    const bool cached = cache_ && cacheRevision_ == svc.revision_ && cacheTarget_ == target;
    NavPolyPath fresh;
    const NavPolyPath* pp = cached ? cache_.get() : &fresh;
    // Leaves before InstallPath, so the old destination survives a failed plan.
    if (!cached && !svc.AgentPath(*this, target, fresh)) return false;
    svc.InstallPath(*this, *pp);
    return true;
}

void NavMeshAgent::ResetPath() {
    hasPath_ = false;
    NavService* svc = NavService::Find();
    if (!svc || crowdIndex_ < 0) return;
    svc->crowd_->resetMoveTarget(crowdIndex_);
    dtCrowdAgent* ag = svc->crowd_->getEditableAgent(crowdIndex_);
    // The next crowd step accelerates from `vel`, so without this the agent would slow down
    // gradually instead of stopping at once.
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
}

Vec3 NavMeshAgent::destination() const {
    return hasPath_ ? destination_ : transform().position();
}

bool NavMeshAgent::hasPath() const {
    return hasPath_;
}

bool NavMeshAgent::pathPending() const {
    NavService* svc = NavService::Find();
    if (!hasPath_ || !svc || crowdIndex_ < 0) return false;
    const unsigned char s = svc->crowd_->getAgent(crowdIndex_)->targetState;
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

float NavMeshAgent::remainingDistance() const {
    NavService* svc = NavService::Find();
    if (!hasPath_ || !svc || crowdIndex_ < 0) return 0;
    // Infinity keeps a test such as remainingDistance() < 1 from passing while the search runs.
    // Having no path gives 0, so an arrival test should check hasPath() as well.
    if (pathPending()) return std::numeric_limits<float>::infinity();
    return svc->Remaining(*this);
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
    NavService* svc = NavService::Find();
    if (!hasPath_ || !svc || crowdIndex_ < 0) return NavMeshPathStatus::PathInvalid;
    if (pathPending()) return NavMeshPathStatus::PathPartial;
    const dtCrowdAgent* ag = svc->crowd_->getAgent(crowdIndex_);
    // The corridor ends in the target's polygon only if the search got there.
    return ag->corridor.getLastPoly() == ag->targetRef ? NavMeshPathStatus::PathComplete
                                                       : NavMeshPathStatus::PathPartial;
}

Vec3 NavMeshAgent::velocity() const {
    NavService* svc = NavService::Find();
    if (!svc || crowdIndex_ < 0) return Vec3(0);
    const float* v = svc->crowd_->getAgent(crowdIndex_)->vel;
    return {v[0], v[1], v[2]};
}

bool NavMeshAgent::Warp(const Vec3& position) {
    if (!registered_) {
        Log::Warning("Warp on '{}': the agent is not enabled on an active object", name());
        return false;
    }
    NavService& svc = NavService::Get();
    NavMesh* mesh = svc.mesh();
    Vec3 onMesh;
    // Looked up before anything changes, so a failed warp leaves the agent's place and path alone.
    if (!mesh || !mesh->impl().NearestPoly(position, &onMesh)) return false;
    // Taken out of the crowd and placed again at the new point, so the old corridor and velocity
    // are not carried along.
    svc.UnplaceAgent(*this);
    hasPath_ = false;
    transform().SetPosition(onMesh);
    svc.PlaceAgent(*this, onMesh);
    return crowdIndex_ >= 0;
}

void NavMeshAgent::Reflect(Reflector& r) {
    r.Field("speed", speed_);
    r.Field("acceleration", acceleration_);
    r.Field("angularSpeed", angularSpeed_);
    r.Field("stoppingDistance", stoppingDistance_);
    r.Field("radius", radius_);
    r.Field("height", height_);
    r.Field("isStopped", isStopped_);
    // The reflector gets the fields themselves and may write them without the setters, so the
    // parameters are marked dirty here.
    paramsDirty_ = true;
}

void NavMeshAgent::OnEnable() {
    NavService::Get().AddAgent(this);
}

void NavMeshAgent::OnDisable() {
    // Uses Find, as the service may already be gone when the object is disabled.
    if (auto* svc = NavService::Find()) svc->RemoveAgent(this);
}

}  // namespace engine
