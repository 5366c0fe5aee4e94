#pragma once
// Timed routines as C++20 coroutines. A routine is a function returning Routine
// that suspends with co_await on one of the waits below. Starting one runs its
// first step at once; later steps resume in the routine phase of a frame. A
// stopped routine never resumes. After every co_await a routine that touches
// another object must check that object is still there (Ref<T>).
//
//   Routine Blink(Ref<GameObject> target) {
//       while (target) {
//           co_await WaitForSeconds{0.5f};
//           if (target) target->SetActive(!target->activeSelf());
//       }
//   }

#if __has_include(<coroutine>)
#include <coroutine>
#else
// libc++ 13 (the browser build's toolchain) has the coroutine types only under
// std::experimental; clang takes them from std once they are named there.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstdint>
#include <exception>
#include <memory>

namespace engine {

struct WaitForSeconds {  // game seconds (scaled by the time scale)
    float seconds;
};
struct WaitForRealSeconds {  // real seconds
    float seconds;
};
struct NextFrame {};  // resume in the next frame

// Identifies a started routine; can be asked whether it still runs.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    bool IsRunning() const;
    explicit operator bool() const { return id_ != 0; }  // holds a routine (running or not)
    uint64_t id() const { return id_; }
    void Reset() { id_ = 0; }
    bool operator==(const RoutineHandle&) const = default;

  private:
    uint64_t id_ = 0;
};

struct RoutineState;

class Routine {
  public:
    struct promise_type;
    using CoHandle = std::coroutine_handle<promise_type>;

    enum class WaitKind { None, GameTime, RealTime, Frame, Routine };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;
        int frame = 0;
        uint64_t waitFor = 0;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(CoHandle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(WaitForRealSeconds w);
        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(RoutineHandle h);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    CoHandle Release() {
        auto h = handle_;
        handle_ = nullptr;
        return h;
    }
    bool valid() const { return static_cast<bool>(handle_); }

  private:
    explicit Routine(CoHandle h) : handle_(h) {}
    CoHandle handle_;
};

// Cancels asynchronous tasks that were started with it. Copies share one flag.
class CancellationToken {
  public:
    CancellationToken() : flag_(std::make_shared<bool>(false)) {}
    void Cancel() { *flag_ = true; }
    bool IsCancelled() const { return *flag_; }

  private:
    std::shared_ptr<bool> flag_;
};

// Starts a routine that belongs to no component (an asynchronous task). It runs
// on the main thread in the routine phase until it ends or `token` is cancelled;
// use WaitForRealSeconds for waits in real milliseconds.
RoutineHandle StartTask(Routine routine, CancellationToken token = {});
void StopRoutine(RoutineHandle handle);

}  // namespace engine
