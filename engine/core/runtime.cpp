/*
 * Runs the engine's frame loop and the teardown of a Runtime, and serves the time, application and
 * quality settings from the same state. Step advances the clocks, then goes through the phases in
 * a fixed order, from scene changes to destruction. Callbacks may add or destroy things while a
 * pass runs, so the component and timer passes go by index up to a count taken beforehand and mark
 * entries instead of erasing them, and ProcessDestroys frees dead objects at the end. The static
 * accessors reach the current Runtime through RT(), which aborts when there is none.
 */
#include "engine/core/runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/core/internal/lifecycle.h"
#include "engine/core/internal/runtime_impl.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"

namespace engine {

namespace {
Runtime* g_current = nullptr;

// A local static is built on first use, so orders can be set even during static initialisation.
// The table is shared by all Runtimes.
std::unordered_map<std::type_index, int>& OrderTable() {
    static std::unordered_map<std::type_index, int> t;
    return t;
}
}  // namespace

Runtime::Impl& RT() {
    return Runtime::Current().impl();
}

Runtime::Runtime(const RuntimeDef& def) : impl_(std::make_unique<Impl>()) {
    impl_->def = def;
    impl_->fixedDeltaTime = def.fixedDeltaTime;
    impl_->qualityLevel = def.qualityLevel;
    Random::InitState(def.seed);
    g_current = this;
}

// Objects are killed first, then suspended routine frames are destroyed, and only then are the
// containers emptied, so locals in a routine frame go before the scenes' memory does. Services are
// popped newest first, which lets a later one rely on an earlier one. The current pointer is
// cleared last because teardown code may call RT().
Runtime::~Runtime() {
    auto& I = *impl_;
    // Scenes go in reverse order of loading, so the shell outlives the levels.
    for (auto it = I.scenes.rbegin(); it != I.scenes.rend(); ++it) I.DestroyScene(**it);
    for (auto& [scene, mode] : I.pendingLoads) {
        for (auto& r : scene->roots_) Lifecycle::KillTree(r.get());
    }
    I.ProcessDestroys();
    for (auto& r : I.routines)
        if (r->handle && !r->running) r->handle.destroy();
    I.routines.clear();
    I.scenes.clear();
    I.pendingLoads.clear();
    I.objectGraveyard.clear();
    I.componentGraveyard.clear();
    while (!I.services.empty()) I.services.pop_back();
    I.systems.clear();
    if (g_current == this) g_current = nullptr;
}

Runtime::Service* Runtime::FindService(const std::type_info& type) {
    for (auto& [t, s] : impl_->services)
        if (t == std::type_index(type)) return s.get();
    return nullptr;
}

void Runtime::AddService(const std::type_info& type, std::unique_ptr<Service> s) {
    impl_->services.emplace_back(std::type_index(type), std::move(s));
}

Runtime& Runtime::Current() {
    if (!g_current) {
        std::fputs("engine: no Runtime is current\n", stderr);
        std::abort();
    }
    return *g_current;
}

bool Runtime::HasCurrent() {
    return g_current != nullptr;
}

void Runtime::SetExecutionOrder(const std::type_info& type, int order) {
    OrderTable()[type] = order;
}

int Runtime::ExecutionOrderOf(const std::type_info& type) {
    auto it = OrderTable().find(type);
    return it == OrderTable().end() ? 0 : it->second;
}

int Runtime::AddSystem(Phase phase, std::function<void()> fn, int order) {
    auto& I = *impl_;
    SystemEntry e{I.nextSystemId++, phase, order, std::move(fn)};
    const int id = e.id;
    // upper_bound inserts after equal entries, so systems with the same phase and order run in the
    // order they were added: among orders 0, 0, 5 a new 0 goes third.
    auto pos = std::upper_bound(
        I.systems.begin(), I.systems.end(), e, [](const SystemEntry& a, const SystemEntry& b) {
            return a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
        });
    I.systems.insert(pos, std::move(e));
    return id;
}

void Runtime::RemoveSystem(int id) {
    auto& s = impl_->systems;
    for (auto& e : s)
        if (e.id == id) e.fn = nullptr;
    std::erase_if(s, [](const SystemEntry& e) { return !e.fn; });
}

void Runtime::Impl::RunSystems(Phase phase) {
    // Index loop: a system may add or remove systems while it runs.
    for (size_t i = 0; i < systems.size(); ++i) {
        if (systems[i].phase != phase || !systems[i].fn) continue;
        // Calls a copy, since the system may remove itself or make the vector grow, which would
        // destroy or move the function while it runs.
        auto fn = systems[i].fn;
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error("Exception in engine system: {}", e.what());
        }
    }
}

void Runtime::Run(int frames, float dt) {
    for (int i = 0; i < frames; ++i) Step(dt);
}

void Runtime::Step(float dt) {
    auto& I = *impl_;
    g_current = this;
    // Counted up before anything runs, because Ready compares this number with the frame that
    // stored a routine's wait.
    ++I.frame;
    I.unscaledDeltaTime = dt;
    I.deltaTime = dt * I.timeScale;
    I.unscaledTime += dt;
    I.time += I.deltaTime;

    I.ProcessSceneChanges();
    I.RunSystems(Phase::Input);
    I.RunFixedSteps();
    I.RunSystems(Phase::PreUpdate);
    // Comes before the updates because RunList skips components that have not started.
    I.RunStarts();
    I.RunList(I.updates, 0);
    I.RunTimers();
    I.RunRoutines();
    I.RunSystems(Phase::PostUpdate);
    I.RunList(I.lateUpdates, 1);
    I.RunSystems(Phase::Tweens);
    I.RunSystems(Phase::Render);
    I.RunSystems(Phase::EndOfFrame);
    I.ProcessDestroys();
}

// Spends game time in whole fixed steps and carries the rest over: with a step of 0.02, a frame of
// 0.05 runs two and leaves 0.01. If at most 5 steps are allowed, a frame of 0.2 runs 5 and drops
// the other 0.1. The small tolerance lets a sum that rounds just below a full step still count as
// one.
void Runtime::Impl::RunFixedSteps() {
    fixedAccum += deltaTime;
    int steps = 0;
    inFixedStep = true;
    while (fixedAccum >= fixedDeltaTime - 1e-7 && steps < def.maxFixedSteps) {
        fixedAccum -= fixedDeltaTime;
        ++steps;
        RunList(fixedUpdates, 2);
        RunSystems(Phase::Physics);
    }
    inFixedStep = false;
    // A long frame drops the steps it could not run rather than spiralling.
    if (steps == def.maxFixedSteps && fixedAccum > fixedDeltaTime) fixedAccum = 0;
}

void Runtime::Impl::RunStarts() {
    while (!startQueue.empty()) {
        std::vector<Component*> batch;
        // Start may queue more components, so the queue is swapped out and the loop repeats until
        // it stays empty. Within a batch the stable sort keeps queue order for equal order_
        // values.
        batch.swap(startQueue);
        std::stable_sort(batch.begin(), batch.end(),
                         [](Component* a, Component* b) { return a->order_ < b->order_; });
        for (Component* c : batch) {
            c->startQueued_ = false;
            if (c->dead_ || c->started_ || !c->activeAndEnabled_) continue;
            // Set before the call, so a Start that throws is not run again.
            c->started_ = true;
            Lifecycle::Guard(c, "Start", [&] { c->Start(); });
        }
    }
}

void Runtime::Impl::RunList(OrderedList& list, int which) {
    for (auto& [order, comps] : list) {
        // Components added to this bucket during the pass wait for the next one. Entries are set
        // to null rather than erased, which keeps the indexes valid; listsDirty makes
        // ProcessDestroys compact the lists later.
        const size_t n = comps.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = comps[i];
            if (!c || c->dead_ || !c->activeAndEnabled_ || !c->started_) continue;
            switch (which) {
                case 0:
                    Lifecycle::Guard(c, "Update", [&] { c->Update(); });
                    if (!c->wantsUpdate_) comps[i] = nullptr, listsDirty = true;
                    break;
                case 1:
                    Lifecycle::Guard(c, "LateUpdate", [&] { c->LateUpdate(); });
                    if (!c->wantsLateUpdate_) comps[i] = nullptr, listsDirty = true;
                    break;
                default:
                    Lifecycle::Guard(c, "FixedUpdate", [&] { c->FixedUpdate(); });
                    if (!c->wantsFixedUpdate_) comps[i] = nullptr, listsDirty = true;
                    break;
            }
        }
    }
}

void Runtime::Impl::RunTimers() {
    const size_t n = timers.size();
    for (size_t i = 0; i < n; ++i) {
        if (timers[i].dead || time < timers[i].next) continue;
        Timer& t = timers[i];
        auto fn = t.fn;  // the call may add timers and move the vector
        Component* owner = t.owner;
        if (t.repeat) {
            // Adding the interval to the old due time keeps the rhythm: due at 5 with interval 1
            // and run at 5.2, the next is 6. If that is already past, as when run at 7.5, the
            // missed calls are skipped and the next is 8.5.
            t.next += t.interval;
            if (t.next <= time) t.next = time + t.interval;
        } else {
            t.dead = true;
        }
        Lifecycle::Guard(owner, "timer", fn);
    }
    std::erase_if(timers, [](const Timer& t) { return t.dead; });
}

// Reads dead_ through raw pointers, so it must run before the graveyards free those components.
void Runtime::Impl::CompactLists() {
    auto compact = [](OrderedList& l) {
        for (auto& [o, v] : l) std::erase_if(v, [](Component* c) { return !c || c->dead_; });
    };
    compact(updates);
    compact(lateUpdates);
    compact(fixedUpdates);
    std::erase_if(startQueue, [](Component* c) { return c->dead_; });
    listsDirty = false;
}

void Runtime::Impl::ProcessDestroys() {
    for (size_t i = 0; i < delayedDestroy.size();) {
        // Delays are measured in game time, so they stand still while the time scale is 0.
        if (time >= delayedDestroy[i].second) {
            destroyQueue.push_back(delayedDestroy[i].first);
            delayedDestroy.erase(delayedDestroy.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    // OnDestroy may destroy more; keep going until the queue stays empty.
    while (!destroyQueue.empty()) {
        std::vector<Handle> batch;
        batch.swap(destroyQueue);
        for (Handle h : batch) {
            Object* o = Object::Resolve(h);
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                Lifecycle::KillTree(go);
                std::vector<std::unique_ptr<GameObject>>* list = go->parent_
                                                                     ? &go->parent_->children_
                                                                 : go->scene_ ? &go->scene_->roots_
                                                                              : nullptr;
                if (list) {
                    auto& siblings = *list;
                    auto it = std::find_if(siblings.begin(), siblings.end(),
                                           [go](auto& p) { return p.get() == go; });
                    if (it != siblings.end()) {
                        // Ownership moves to the graveyard instead of ending here: the update
                        // lists still point at these components, and a component later in the
                        // batch may still need its owner_.
                        objectGraveyard.push_back(std::move(*it));
                        siblings.erase(it);
                    }
                }
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                Lifecycle::Kill(c);
                GameObject* owner = c->owner_;
                auto it = std::find_if(owner->components_.begin(), owner->components_.end(),
                                       [c](auto& p) { return p.get() == c; });
                if (it != owner->components_.end()) {
                    componentGraveyard.push_back(std::move(*it));
                    owner->components_.erase(it);
                }
            }
        }
    }
    if (listsDirty || !objectGraveyard.empty() || !componentGraveyard.empty()) CompactLists();
    componentGraveyard.clear();
    objectGraveyard.clear();
}

// ---------------- Time, Application, QualitySettings ----------------

float Time::time() {
    return static_cast<float>(RT().time);
}
// The clock is kept as a double. As a float, time() can only move in steps of 1/64 s once it
// passes 131072 s.
double Time::timeAsDouble() {
    return RT().time;
}
// Returns the fixed step inside FixedUpdate and physics systems, so the same movement code works
// in both kinds of update.
float Time::deltaTime() {
    auto& I = RT();
    return I.inFixedStep ? I.fixedDeltaTime : I.deltaTime;
}
float Time::unscaledTime() {
    return static_cast<float>(RT().unscaledTime);
}
float Time::unscaledDeltaTime() {
    return RT().unscaledDeltaTime;
}
float Time::timeScale() {
    return RT().timeScale;
}
// Negative values become 0, which stops game time while unscaled time goes on. Step has already
// computed this frame's delta, so a change takes effect from the next one.
void Time::SetTimeScale(float s) {
    RT().timeScale = s < 0 ? 0 : s;
}
int Time::frameCount() {
    return RT().frame;
}
float Time::fixedDeltaTime() {
    return RT().fixedDeltaTime;
}
void Time::SetFixedDeltaTime(float s) {
    if (s > 0) RT().fixedDeltaTime = s;
}
// The part of a fixed step still waiting in the accumulator: 0.01 left of a 0.02 step gives 0.5.
// The clamp also covers the slightly negative rest that the tolerance in RunFixedSteps can leave.
float Time::fixedStepFraction() {
    const auto& I = RT();
    if (!(I.fixedDeltaTime > 0)) return 1.0f;
    return std::clamp(static_cast<float>(I.fixedAccum / I.fixedDeltaTime), 0.0f, 1.0f);
}

int Application::targetFrameRate() {
    return RT().targetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
    RT().targetFrameRate = fps;
}
bool Application::isHeadless() {
    return RT().def.headless;
}
// Only records the request, and the first call wins: Quit(2) followed by Quit(0) leaves exit code
// 2.
void Application::Quit(int exitCode) {
    auto& I = RT();
    if (I.quitRequested) return;
    I.quitRequested = true;
    I.exitCode = exitCode;
}
bool Application::quitRequested() {
    return RT().quitRequested;
}
int Application::exitCode() {
    return RT().quitRequested ? RT().exitCode : 0;
}

int QualitySettings::GetQualityLevel() {
    return RT().qualityLevel;
}
// Clamps to the existing levels: with 3 of them, 7 becomes 2 and -1 becomes 0. The level count
// must be at least 1 for the clamp bounds to be valid. The second argument is ignored.
void QualitySettings::SetQualityLevel(int index, bool) {
    auto& I = RT();
    I.qualityLevel = std::clamp(index, 0, I.def.qualityLevelCount - 1);
}
int QualitySettings::levelCount() {
    return RT().def.qualityLevelCount;
}

}  // namespace engine
