#include "engine/physics/internal/physics_world.h"

#include <map>
#include <vector>

#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {

namespace {

const char* ReportName(int kind) {
    switch (kind) {
        case 0:
            return "OnTriggerEnter";
        case 1:
            return "OnTriggerStay";
        default:
            return "OnTriggerExit";
    }
}

void ReportThrow(const Component& c, const char* what, const char* message) {
    Log::Error("Exception in {}.{} on '{}': {}", c.TypeName(), what, c.name(), message);
}

}  // namespace

void PhysicsWorld::ReportTriggers() {
    std::map<PairKey, Pair> now;
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        auto* w0 = static_cast<const WorldObject*>(m->getBody0()->getUserPointer());
        auto* w1 = static_cast<const WorldObject*>(m->getBody1()->getUserPointer());
        if (!w0 || !w1 || (!w0->trigger && !w1->trigger)) continue;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() > 0) continue;
            Collider* c0 = Resolve(m->getBody0(), pt.m_index0);
            Collider* c1 = Resolve(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (c0->serial_ > c1->serial_) std::swap(c0, c1);
            now.emplace(PairKey{c0->serial_, c1->serial_}, Pair{c0, c1});
        }
    }

    struct Event {
        Report kind;
        PairKey key;
        Pair pair;
    };
    std::vector<Event> events;
    for (auto& [key, pair] : pairs_)
        if (!now.count(key)) events.push_back({Report::Exit, key, pair});
    for (auto& [key, pair] : now)
        if (!pairs_.count(key)) events.push_back({Report::Enter, key, pair});
    for (auto& [key, pair] : now)
        if (pairs_.count(key)) events.push_back({Report::Stay, key, pair});
    pairs_ = std::move(now);

    for (Event& ev : events) {
        Collider* a = ev.pair.a.Get();
        Collider* b = ev.pair.b.Get();
        if (!a || !b) continue;
        // A handler may have taken one of them out already (its leave was reported then).
        if (ev.kind != Report::Exit && !pairs_.count(ev.key)) continue;
        Dispatch(ev.kind, *a, *b);
    }
}

void PhysicsWorld::Dispatch(Report kind, Collider& a, Collider& b) {
    Collider* first = &a;
    Collider* second = &b;
    if (!a.isTrigger() && b.isTrigger()) std::swap(first, second);
    Ref<Collider> r1(first), r2(second);
    DispatchTo(first->gameObject(), kind, *second);
    if (!r1 || !r2) return;
    DispatchTo(second->gameObject(), kind, *first);
}

void PhysicsWorld::DispatchTo(GameObject* go, Report kind, Collider& other) {
    std::vector<Ref<Component>> targets;
    for (Component* c : go->GetComponents<Component>()) targets.emplace_back(c);
    Ref<Collider> otherRef(&other);
    const char* what = ReportName(static_cast<int>(kind));
    for (auto& r : targets) {
        Component* c = r.Get();
        if (!c) continue;
        if (!otherRef) return;
        // A handler that throws is logged like any lifecycle call; the others still run.
        try {
            switch (kind) {
                case Report::Enter:
                    c->OnTriggerEnter(other);
                    break;
                case Report::Stay:
                    c->OnTriggerStay(other);
                    break;
                case Report::Exit:
                    c->OnTriggerExit(other);
                    break;
            }
        } catch (const std::exception& e) {
            ReportThrow(*c, what, e.what());
        } catch (...) {
            ReportThrow(*c, what, "unknown exception");
        }
    }
}

}  // namespace engine
