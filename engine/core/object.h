#pragma once
// Base of everything a scene owns (objects and components), and the safe
// reference to one: a generation-checked handle that reads as empty once its
// target has been destroyed.

#include <cstdint>
#include <string>

namespace engine {

struct Handle {
    uint32_t index = 0;  // 0 is never a live slot
    uint32_t generation = 0;
    bool operator==(const Handle&) const = default;
};

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle GetHandle() const { return handle_; }
    // Resolves a handle to its live object, or nullptr.
    static Object* Resolve(Handle h);

  protected:
    // Components are copied when their object is instantiated; the copy gets its
    // own handle.
    Object(const Object*) : Object() {}

  private:
    Handle handle_;
};

// Safe reference to an Object of type T (a GameObject or a component type).
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) handle_ = static_cast<const Object*>(target)->GetHandle();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return static_cast<T*>(Object::Resolve(handle_)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() { handle_ = {}; }
    Handle GetHandle() const { return handle_; }
    static Ref FromHandle(Handle h) {
        Ref r;
        r.handle_ = h;
        return r;
    }

  private:
    Handle handle_;
};

}  // namespace engine
