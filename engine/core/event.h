#pragma once
// Multicast events. Handlers are added and removed by identity (a free function,
// an object and member function, or an explicit key). A call runs the handlers
// that were present when it began, skipping any removed during the call; handlers
// may add or remove handlers (and themselves) while it runs. An exception that
// escapes a handler is logged and the next handler still runs.

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/log.h"

namespace engine {

// Identity of a handler: who it belongs to and which function it is.
struct HandlerKey {
    const void* target = nullptr;
    unsigned char fn[16] = {};
    bool operator==(const HandlerKey& o) const {
        return target == o.target && std::memcmp(fn, o.fn, sizeof fn) == 0;
    }
    template <class F>
    static HandlerKey Of(const void* target, F f) {
        static_assert(sizeof(F) <= sizeof(fn));
        HandlerKey k;
        k.target = target;
        std::memcpy(k.fn, &f, sizeof(F));
        return k;
    }
};

template <class... Args>
class Event {
  public:
    using Fn = std::function<void(Args...)>;

    void Add(void (*f)(Args...)) { AddKeyed(HandlerKey::Of(nullptr, f), f); }
    void Remove(void (*f)(Args...)) { RemoveKeyed(HandlerKey::Of(nullptr, f)); }

    template <class T>
    void Add(T* obj, void (T::*m)(Args...)) {
        AddKeyed(HandlerKey::Of(obj, m), [obj, m](Args... a) { (obj->*m)(a...); });
    }
    template <class T>
    void Remove(T* obj, void (T::*m)(Args...)) {
        RemoveKeyed(HandlerKey::Of(obj, m));
    }

    // A lambda or other callable under an explicit identity (`key` plus a tag).
    void Add(const void* key, Fn fn, int tag = 0) {
        AddKeyed(HandlerKey::Of(key, tag), std::move(fn));
    }
    void Remove(const void* key, int tag = 0) { RemoveKeyed(HandlerKey::Of(key, tag)); }
    // Removes every handler whose target is `key` (an object leaving all its subscriptions).
    void RemoveAllOf(const void* key) {
        for (auto& e : entries_)
            if (e->key.target == key) e->alive = false;
        Compact();
    }

    bool HasSubscribers() const { return !entries_.empty(); }
    int Count() const { return static_cast<int>(entries_.size()); }
    void Clear() {
        for (auto& e : entries_) e->alive = false;
        entries_.clear();
    }

    void Invoke(Args... args) const {
        if (entries_.empty()) return;
        auto snapshot = entries_;
        for (auto& e : snapshot) {
            if (!e->alive) continue;
            try {
                e->fn(args...);
            } catch (const std::exception& ex) {
                Log::Error("Exception in event handler: {}", ex.what());
            } catch (...) {
                Log::Error("Exception in event handler");
            }
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

  private:
    struct Entry {
        HandlerKey key;
        Fn fn;
        bool alive = true;
    };

    // Adding the same identity twice subscribes it twice, as a multicast delegate
    // does; removing takes the last one added.
    void AddKeyed(const HandlerKey& key, Fn fn) {
        entries_.push_back(std::make_shared<Entry>(Entry{key, std::move(fn)}));
    }
    void RemoveKeyed(const HandlerKey& key) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if ((*it)->key == key) {
                (*it)->alive = false;
                entries_.erase(std::next(it).base());
                return;
            }
        }
    }
    void Compact() {
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !e->alive; });
    }

    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace engine
