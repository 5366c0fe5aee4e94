/*
 * Drives coroutines from their first step until their frames are freed. Launch takes the coroutine
 * out of a Routine, enters it in the routines list and the id map, and resumes it once straight
 * away. Each co_await stores its condition in the promise through await_transform; RunRoutines
 * later asks Ready whether that condition holds and has Resume run one more step. Ending, stopping
 * and cancelling all go through Finish, and RunRoutines then drops the entry. Handles carry just
 * an id, so they may outlive the routine.
 */
#include "engine/core/routine.h"

#include <algorithm>

#include "engine/core/internal/lifecycle.h"
#include "engine/core/internal/runtime_impl.h"
#include "engine/core/log.h"

namespace engine {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

// Turns the delay into a deadline on the scaled game clock: at time 10.0, a wait of 0.5 sets until
// to 10.5. The frame is stored too, so that Ready never ends a time wait in the frame that began
// it.
std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    auto& I = RT();
    wait = WaitKind::GameTime;
    until = I.time + w.seconds;
    frame = I.frame;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForRealSeconds w) {
    auto& I = RT();
    wait = WaitKind::RealTime;
    until = I.unscaledTime + w.seconds;
    frame = I.frame;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = WaitKind::Frame;
    frame = RT().frame;
    return {};
}

// Stores an id rather than a pointer, so the awaited routine may end and be erased first. An empty
// handle counts as not running, so such a wait ends at the next check.
std::suspend_always Routine::promise_type::await_transform(RoutineHandle h) {
    wait = WaitKind::Routine;
    waitFor = h.id();
    frame = RT().frame;
    return {};
}

bool RoutineHandle::IsRunning() const {
    if (id_ == 0 || !Runtime::HasCurrent()) return false;
    auto& m = RT().routineById;
    auto it = m.find(id_);
    return it != m.end() && !it->second->done;
}

namespace {

void Finish(RoutineState& s) {
    s.done = true;
    // A coroutine frame may be destroyed only while suspended. A routine that stops itself
    // mid-step is just marked done here, and Resume calls Finish again once control is back.
    if (!s.running && s.handle) {
        s.handle.destroy();
        s.handle = nullptr;
    }
}

// Runs one step. The routine is finished once its body returned or threw (the
// exception is logged) or when it was stopped during the step.
void Resume(RoutineState& s) {
    s.running = true;
    s.handle.resume();
    s.running = false;
    auto& p = s.handle.promise();
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            Lifecycle::ReportException(s.owner, "routine", e.what());
        } catch (...) {
            Lifecycle::ReportException(s.owner, "routine", "unknown exception");
        }
        p.error = nullptr;
        Finish(s);
        return;
    }
    if (s.handle.done() || s.done) Finish(s);
}

bool Ready(const RoutineState& s, const Runtime::Impl& I) {
    const auto& p = s.handle.promise();
    // Time and frame waits need a later frame than the one that stored them. A wait on another
    // routine may end in the same frame, so a waiter listed after the routine it awaits can
    // continue in the very pass where that one ends.
    if (I.frame <= p.frame)
        return p.wait == Routine::WaitKind::Routine && !RoutineHandle(p.waitFor).IsRunning();
    switch (p.wait) {
        case Routine::WaitKind::None:
        case Routine::WaitKind::Frame:
            return true;
        case Routine::WaitKind::GameTime:
            return I.time >= p.until - 1e-5;
        case Routine::WaitKind::RealTime:
            return I.unscaledTime >= p.until - 1e-5;
        case Routine::WaitKind::Routine:
            return !RoutineHandle(p.waitFor).IsRunning();
    }
    return true;
}

RoutineHandle Launch(Routine routine, Component* owner, bool hasToken, CancellationToken token) {
    auto& I = RT();
    if (!routine.valid()) return {};
    auto state = std::make_unique<RoutineState>();
    state->id = I.nextRoutineId++;
    state->handle = routine.Release();
    state->owner = owner;
    state->hasToken = hasToken;
    state->token = token;
    RoutineState* raw = state.get();
    I.routineById[raw->id] = raw;
    I.routines.push_back(std::move(state));
    const RoutineHandle h(raw->id);
    // The state is registered before its first step, so code in that step can already find it by
    // id or owner and stop it.
    Resume(*raw);
    return h;
}

}  // namespace

RoutineHandle Component::StartRoutine(Routine routine) {
    if (dead_ || !owner_ || !owner_->activeInHierarchy()) {
        Log::Warning("Routine not started: '{}' is inactive",
                     owner_ ? owner_->name() : std::string("?"));
        return {};
    }
    return Launch(std::move(routine), this, false, {});
}

void Component::StopRoutine(RoutineHandle& handle) {
    engine::StopRoutine(handle);
    handle.Reset();
}

void Component::StopAllRoutines() {
    Lifecycle::StopRoutinesOf(this);
}

void Lifecycle::StopRoutinesOf(Component* c) {
    for (auto& s : RT().routines)
        if (s->owner == c && !s->done) Finish(*s);
}

RoutineHandle StartTask(Routine routine, CancellationToken token) {
    return Launch(std::move(routine), nullptr, true, token);
}

void StopRoutine(RoutineHandle handle) {
    if (!handle || !Runtime::HasCurrent()) return;
    auto& m = RT().routineById;
    auto it = m.find(handle.id());
    if (it != m.end() && !it->second->done) Finish(*it->second);
}

void Runtime::Impl::RunRoutines() {
    // Routines launched during this pass had their first step in Launch; the count taken here
    // leaves them for the next pass.
    const size_t n = routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState& s = *routines[i];
        if (s.done) continue;
        if (s.hasToken && s.token.IsCancelled()) {
            Finish(s);
            continue;
        }
        if (Ready(s, *this)) Resume(s);
    }
    // Drop ended routines; a frame whose routine was running when stopped is freed here.
    for (auto& s : routines)
        if (s->done && s->handle && !s->running) {
            s->handle.destroy();
            s->handle = nullptr;
        }
    std::erase_if(routines, [this](const std::unique_ptr<RoutineState>& s) {
        if (!s->done || s->running) return false;
        routineById.erase(s->id);
        return true;
    });
}

}  // namespace engine
