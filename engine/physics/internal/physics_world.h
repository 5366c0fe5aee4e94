#pragma once
// Private to engine/physics: the Bullet world of one Runtime and the records
// that tie components to Bullet objects. Game code uses physics.h.
//
// The world's work is spread by concern: creation, pairing rules and the layer
// matrix (physics_world.cpp); components joining and leaving (world_membership);
// Bullet shapes and bodies built from them (world_build); hinges (world_joints);
// the fixed step, syncing and draw-time interpolation (world_step); trigger
// reports (world_triggers); ray and overlap queries (world_queries).

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/ray.h"
#include "engine/physics/rigidbody.h"

namespace engine {

struct BodyEntry;

// What a btCollisionObject's user pointer points at.
struct WorldObject {
    enum class Kind { Collider, Body };
    explicit WorldObject(Kind k) : kind(k) {}
    virtual ~WorldObject() = default;
    Kind kind;
    GameObject* go = nullptr;
    int layer = 0;
    bool trigger = false;
    bool dynamic = false;             // a dynamic body
    bool fixed = true;                // static and never moved since it joined the world
    std::unique_ptr<btRigidBody> bt;  // null for a collider that is a child of a body
    bool inBullet = false;
};

struct ColliderEntry : WorldObject {
    ColliderEntry() : WorldObject(Kind::Collider) {}
    Collider* collider = nullptr;
    uint64_t serial = 0;
    BodyEntry* body = nullptr;   // a solid part of this body's compound
    BodyEntry* rider = nullptr;  // a trigger or mesh that moves with this body
    int childIndex = -1;
    std::unique_ptr<btCollisionShape> shape;
    // Mesh storage (the shape points into it).
    std::vector<btVector3> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    Vec3 builtScale{0, 0, 0};
    bool shapeDirty = true;
    Vec3 offset{0, 0, 0};  // collider centre in the object's rotated frame (scaled)
    float volume = 0;      // [m³] of the built shape
    unsigned seenVersion = ~0u;
    int steps = 0;  // physics steps this entry has been in Bullet
};

struct BodyEntry : WorldObject {
    BodyEntry() : WorldObject(Kind::Body) {}
    RigidBody* rb = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::vector<ColliderEntry*> children;
    std::vector<ColliderEntry*> riders;
    Vec3 com{0, 0, 0};  // centre of mass in the object's rotated frame
    btVector3 inertia{1, 1, 1};
    unsigned seenVersion = ~0u;
    Vec3 builtScale{0, 0, 0};
    // Object poses of the last two steps, for draw-time interpolation.
    Vec3 prevPos{0, 0, 0}, curPos{0, 0, 0};
    Quat prevRot{1, 0, 0, 0}, curRot{1, 0, 0, 0};
    bool havePoses = false;
    bool kinematicApplied = false;
};

struct JointEntry {
    HingeJoint* joint = nullptr;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    BodyEntry* body = nullptr;       // the body the constraint was built on
    BodyEntry* connected = nullptr;  // or nullptr for the world
    bool hasReference = false;
    // The joint's frame at rest, in world space (no connected body) or in the
    // connected object's space.
    btTransform reference;
    Ref<RigidBody> referenceBody;  // connected body the reference was taken against
    bool warned = false;
};

class PhysicsWorld : public Runtime::Service {
  public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    static PhysicsWorld& Get();   // of the current Runtime, created on first use
    static PhysicsWorld* Find();  // nullptr when none exists (or no Runtime)

    // ---- membership (called by the components) ----
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);  // reports leaves at once
    void ColliderChanged(Collider* c);
    void AddBody(RigidBody* rb);
    void RemoveBody(RigidBody* rb);
    void BodySettingsChanged(RigidBody* rb);
    void KinematicChanged(RigidBody* rb);
    void AddJoint(HingeJoint* j);
    void RemoveJoint(HingeJoint* j);
    void JointSettingsChanged(HingeJoint* j, bool frameChanged);

    // ---- stepping ----
    void ProcessDirty();  // builds what was added or changed since the last call
    void Sync();          // rebuilds what changed and pushes moved transforms
    void Step(float dt);
    void Interpolate();

    // ---- queries ----
    std::optional<RaycastHit> Raycast(const Vec3& from, const Vec3& dir, float maxDistance,
                                      uint32_t mask, bool triggers);
    std::vector<RaycastHit> RaycastAll(const Vec3& from, const Vec3& dir, float maxDistance,
                                       uint32_t mask, bool triggers);
    std::optional<RaycastHit> RaycastOne(const Collider& c, const Vec3& from, const Vec3& dir,
                                         float maxDistance);
    std::vector<Collider*> Overlap(btCollisionShape& shape, const btTransform& pose, uint32_t mask,
                                   bool triggers);
    std::vector<Collider*> OverlapBounds(const Vec3& lo, const Vec3& hi, uint32_t mask,
                                         bool triggers);
    void GetColliders(std::vector<Collider*>& out) const;

    Vec3 gravity() const { return gravity_; }
    void SetGravity(const Vec3& g);
    void IgnoreLayerCollision(int a, int b, bool ignore);
    // Takes the matrix of the layer table (Layers) over, re-pairing what changed.
    // Runs at creation and whenever the table was loaded again since.
    void ApplyLayerTable();
    bool GetIgnoreLayerCollision(int a, int b) const;
    bool LayersCollide(int a, int b) const { return (collides_[a & 31] >> (b & 31)) & 1u; }
    uint64_t stepCount() const { return steps_; }

    // ---- reading body state ----
    static BodyEntry* EntryOf(const RigidBody* rb) { return static_cast<BodyEntry*>(rb->entry_); }
    static ColliderEntry* EntryOf(const Collider* c) {
        return static_cast<ColliderEntry*>(c->entry_);
    }
    static JointEntry* EntryOf(const HingeJoint* j) { return static_cast<JointEntry*>(j->entry_); }
    // Object pose of a body entry as Bullet has it now.
    static void ObjectPose(const BodyEntry& b, Vec3& pos, Quat& rot);
    float JointAngle(const HingeJoint& j) const;
    float JointVelocity(const HingeJoint& j) const;

    // Whether the broadphase should pair these two (layers, statics, same object).
    bool ShouldPair(const WorldObject& a, const WorldObject& b) const;
    Collider* Resolve(const btCollisionObject* o, int childIndex) const;

  private:
    struct PairKey {
        uint64_t low, high;
        bool operator<(const PairKey& o) const {
            return low != o.low ? low < o.low : high < o.high;
        }
        bool operator==(const PairKey& o) const { return low == o.low && high == o.high; }
    };
    struct Pair {
        PairKey key;
        Ref<Collider> a, b;  // a has the lower serial
        bool fresh = false;  // began touching on the last step
    };
    struct Touch {
        PairKey key;
        Collider *a, *b;
    };
    enum class Report { Enter, Stay, Exit };
    struct Event {
        Report kind;
        Pair pair;
    };

    void MarkDirty(GameObject* go);
    void Rebuild(GameObject* go);
    void BuildShape(ColliderEntry& e, const Vec3& scale);
    void AddToBullet(WorldObject& w);
    void RemoveFromBullet(WorldObject& w);
    void Readd(WorldObject& w);
    void SyncBody(BodyEntry& b);
    void SyncStandalone(ColliderEntry& e);
    void SyncRiders(BodyEntry& b);
    void ApplyBodySettings(BodyEntry& b);
    void ApplyKinematic(BodyEntry& b);
    void BuildJoint(JointEntry& j);
    void DropJoint(JointEntry& j);
    void ApplyJointSettings(JointEntry& j);
    void KeepSprungJointsAwake();
    void DropJointsOn(BodyEntry* b);
    void WriteBack();
    void ReportTriggers();
    bool HasPair(const PairKey& key) const;
    void Dispatch(Report kind, Collider& a, Collider& b);
    void DispatchTo(GameObject* go, Report kind, Collider& other);

    Vec3 gravity_{0, -9.81f, 0};
    uint32_t collides_[32] = {};
    unsigned layersVersion_ = 0;  // of the layer table collides_ was taken from
    uint64_t steps_ = 0;
    uint64_t nextSerial_ = 1;
    int stepSystem_ = 0, interpolateSystem_ = 0;
    bool jointsPending_ = false;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    std::vector<std::unique_ptr<ColliderEntry>> colliders_;  // by serial
    std::vector<std::unique_ptr<BodyEntry>> bodies_;         // in order added
    std::vector<std::unique_ptr<JointEntry>> joints_;        // in order added
    std::vector<Ref<GameObject>> dirty_;
    // The trigger pairs touching after the last step, in key order, and the
    // buffers that step's reports are worked out in (kept to spare allocations).
    std::vector<Pair> pairs_, nextPairs_;
    std::vector<Touch> touching_;
    std::vector<Event> events_;
    struct TargetList {
        std::vector<Component*> found;
        std::vector<Ref<Component>> targets;
    };
    std::deque<TargetList> targetLists_;  // one per depth of reporting
    size_t dispatchDepth_ = 0;
};

inline Vec3 ToVec3(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btVector3 ToBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Quat ToQuat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btQuaternion ToBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline btTransform Pose(const Vec3& p, const Quat& q) {
    return btTransform(ToBt(q), ToBt(p));
}
// A jump this large in one step is a teleport, not a motion that should push.
inline bool IsTeleport(const btTransform& from, const btTransform& to) {
    if ((to.getOrigin() - from.getOrigin()).length2() > 1.0f) return true;
    return std::abs(from.getRotation().angleShortestPath(to.getRotation())) > 1.0f;
}
// Bullet's per-second damping fraction for a drag coefficient.
inline float Damping(float drag) {
    return std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f);
}

}  // namespace engine
