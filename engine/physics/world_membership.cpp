/*
 * Registers and unregisters colliders, bodies and joints, and reacts to changes in their settings.
 * Adding only creates an entry, links it to the component through entry_ and queues work in dirty_
 * or jointsPending_; ProcessDirty does the building later. Removal takes the Bullet side out at
 * once, because the entry that owns it is about to be freed.
 */
#include "engine/physics/internal/physics_world.h"

#include <algorithm>

namespace engine {

// An object is queued once however many of its parts change, so a body and three colliders added
// together cost one rebuild, not four.
void PhysicsWorld::MarkDirty(GameObject* go) {
    for (auto& r : dirty_)
        if (r.Get() == go) return;
    dirty_.emplace_back(go);
}

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->entry_) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = c;
    e->serial = nextSerial_++;
    e->go = c->gameObject();
    e->layer = e->go->layer();
    e->trigger = c->isTrigger();
    c->serial_ = e->serial;
    c->entry_ = e.get();
    colliders_.push_back(std::move(e));  // serials grow: the list stays in order
    MarkDirty(c->gameObject());
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    ColliderEntry* e = EntryOf(c);
    if (!e) return;
    c->entry_ = nullptr;
    RemoveFromBullet(*e);
    if (e->body) {
        // Its shape sits in the body's compound: keep Bullet away from the body
        // until it is rebuilt without it.
        RemoveFromBullet(*e->body);
        // Riders have Bullet objects of their own that follow the body, so they leave the world
        // along with it.
        for (ColliderEntry* r : e->body->riders) RemoveFromBullet(*r);
        std::erase(e->body->children, e);
    }
    if (e->rider) std::erase(e->rider->riders, e);
    MarkDirty(e->go);

    // The pairs are taken out before any handler runs. HasPair then fails for them, so
    // ReportTriggers drops enter and stay events still waiting for this collider. erase_if keeps
    // the key order that HasPair's binary search needs.
    std::vector<Pair> left;
    std::erase_if(pairs_, [&](const Pair& p) {
        if (p.key.low != e->serial && p.key.high != e->serial) return false;
        left.push_back(p);
        return true;
    });
    auto it = std::find_if(colliders_.begin(), colliders_.end(),
                           [e](const std::unique_ptr<ColliderEntry>& p) { return p.get() == e; });
    // Handlers may add or remove colliders, so the entry leaves the list before Dispatch and no
    // iterator is used after that.
    std::unique_ptr<ColliderEntry> hold = std::move(*it);
    colliders_.erase(it);
    for (Pair& p : left)
        if (p.a && p.b) Dispatch(Report::Exit, *p.a, *p.b);
}

void PhysicsWorld::ColliderChanged(Collider* c) {
    ColliderEntry* e = EntryOf(c);
    if (!e) return;
    e->shapeDirty = true;
    MarkDirty(e->go);
}

void PhysicsWorld::AddBody(RigidBody* rb) {
    if (rb->entry_) return;
    auto b = std::make_unique<BodyEntry>();
    b->rb = rb;
    b->go = rb->gameObject();
    b->layer = b->go->layer();
    b->fixed = false;
    rb->entry_ = b.get();
    bodies_.push_back(std::move(b));
    MarkDirty(rb->gameObject());
}

void PhysicsWorld::RemoveBody(RigidBody* rb) {
    BodyEntry* b = EntryOf(rb);
    if (!b) return;
    rb->entry_ = nullptr;
    // Constraints refer to the Bullet body, so they go before the entry is freed at the end.
    DropJointsOn(b);
    RemoveFromBullet(*b);
    for (ColliderEntry* c : b->children) {
        c->body = nullptr;
        c->childIndex = -1;
    }
    for (ColliderEntry* r : b->riders) {
        RemoveFromBullet(*r);
        r->rider = nullptr;
    }
    MarkDirty(b->go);
    std::erase_if(bodies_, [b](const std::unique_ptr<BodyEntry>& p) { return p.get() == b; });
}

void PhysicsWorld::BodySettingsChanged(RigidBody* rb) {
    BodyEntry* b = EntryOf(rb);
    if (!b || !b->bt) return;
    ApplyBodySettings(*b);
    if (b->dynamic) b->bt->activate(true);
}

void PhysicsWorld::KinematicChanged(RigidBody* rb) {
    BodyEntry* b = EntryOf(rb);
    if (!b || !b->bt) return;
    const bool wasIn = b->inBullet;
    // Bullet sorts a body into its lists as it is added, so the switch is made while the body is
    // out of the world.
    RemoveFromBullet(*b);
    ApplyKinematic(*b);
    ApplyBodySettings(*b);
    if (wasIn) AddToBullet(*b);
    b->seenVersion = b->go->transform().version();
    Vec3 pos;
    Quat rot;
    ObjectPose(*b, pos, rot);
    b->prevPos = b->curPos = pos;
    b->prevRot = b->curRot = rot;
    // A joint is enabled only if one of its bodies is dynamic, which may just have changed.
    for (auto& j : joints_)
        if (j->constraint && (j->body == b || j->connected == b)) ApplyJointSettings(*j);
}

void PhysicsWorld::AddJoint(HingeJoint* j) {
    if (j->entry_) return;
    auto e = std::make_unique<JointEntry>();
    e->joint = j;
    j->entry_ = e.get();
    joints_.push_back(std::move(e));
    jointsPending_ = true;
}

void PhysicsWorld::RemoveJoint(HingeJoint* j) {
    JointEntry* e = EntryOf(j);
    if (!e) return;
    j->entry_ = nullptr;
    DropJoint(*e);
    std::erase_if(joints_, [e](const std::unique_ptr<JointEntry>& p) { return p.get() == e; });
}

void PhysicsWorld::JointSettingsChanged(HingeJoint* j, bool frameChanged) {
    JointEntry* e = EntryOf(j);
    if (!e) return;
    // A new frame forgets the reference, so the pose at the next build becomes zero degrees.
    // Limits and spring can be written into the live constraint; without one, BuildJoint applies
    // them.
    if (frameChanged) {
        DropJoint(*e);
        e->hasReference = false;
        jointsPending_ = true;
    } else if (e->constraint) {
        ApplyJointSettings(*e);
    }
}

}  // namespace engine
