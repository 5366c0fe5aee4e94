#include "engine/physics/internal/physics_world.h"

#include <algorithm>
#include <deque>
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
    // This step's touching pairs, gathered into a buffer kept across steps, then
    // sorted: most pairs touch at several contact points.
    touching_.clear();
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
            touching_.push_back({PairKey{c0->serial_, c1->serial_}, c0, c1});
        }
    }
    std::sort(touching_.begin(), touching_.end(),
              [](const Touch& x, const Touch& y) { return x.key < y.key; });
    touching_.erase(std::unique(touching_.begin(), touching_.end(),
                                [](const Touch& x, const Touch& y) { return x.key == y.key; }),
                    touching_.end());

    // Both lists are in key order: one walk over them finds what left, what
    // came and what stayed. Leaves are reported first, then entries, then stays,
    // each in key order.
    events_.clear();
    nextPairs_.clear();
    for (size_t i = 0, j = 0; i < pairs_.size() || j < touching_.size();) {
        if (j == touching_.size() || (i < pairs_.size() && pairs_[i].key < touching_[j].key)) {
            events_.push_back({Report::Exit, pairs_[i++]});
        } else if (i == pairs_.size() || touching_[j].key < pairs_[i].key) {
            const Touch& t = touching_[j++];
            nextPairs_.push_back({t.key, Ref<Collider>(t.a), Ref<Collider>(t.b), true});
        } else {
            nextPairs_.push_back(pairs_[i++]);
            nextPairs_.back().fresh = false;
            ++j;
        }
    }
    for (const Pair& p : nextPairs_)
        if (p.fresh) events_.push_back({Report::Enter, p});
    for (const Pair& p : nextPairs_)
        if (!p.fresh) events_.push_back({Report::Stay, p});
    pairs_.swap(nextPairs_);

    for (Event& ev : events_) {
        Collider* a = ev.pair.a.Get();
        Collider* b = ev.pair.b.Get();
        if (!a || !b) continue;
        // A handler may have taken one of them out already (its leave was reported then).
        if (ev.kind != Report::Exit && !HasPair(ev.pair.key)) continue;
        Dispatch(ev.kind, *a, *b);
    }
}

bool PhysicsWorld::HasPair(const PairKey& key) const {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key,
                               [](const Pair& p, const PairKey& k) { return p.key < k; });
    return it != pairs_.end() && it->key == key;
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
    // Handlers may report more (a collider taken out reports its leaves at
    // once), so each depth of reporting has its own list of the components.
    if (dispatchDepth_ == targetLists_.size()) targetLists_.emplace_back();
    TargetList& list = targetLists_[dispatchDepth_];
    go->GetComponents(list.found);
    std::vector<Ref<Component>>& targets = list.targets;
    targets.assign(list.found.begin(), list.found.end());
    struct Depth {
        size_t& d;
        explicit Depth(size_t& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(dispatchDepth_);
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
