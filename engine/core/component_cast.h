#pragma once
// dynamic_cast from a component to the type a lookup asks for, remembered per
// dynamic type. GetComponent runs over every component of an object, for many
// objects a frame, and a dynamic_cast that fails walks the class tree
// comparing type names. The offset from the Component part of an object to
// its T part is the same for every object of one complete type (or there is
// no T part at all), so only the first object of each type that a lookup for
// T meets pays for the real cast.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "engine/core/component.h"

namespace engine {

template <class T>
T* ComponentCast(Component* c) {
    if constexpr (std::is_base_of_v<T, Component>) {
        return c;
    } else {
        if (!c) return nullptr;
        struct Slot {
            const std::type_info* type = nullptr;
            std::ptrdiff_t offset = 0;
            bool is = false;
        };
        // One small open table per looked-for type; a type that finds its
        // neighbourhood full is cast the slow way every time.
        constexpr std::size_t kSlots = 128, kProbes = 8;
        static thread_local Slot slots[kSlots];
        const std::type_info* type = &typeid(*c);
        const std::size_t h = static_cast<std::size_t>(
            (reinterpret_cast<std::uintptr_t>(type) >> 4) * 0x9E3779B97F4A7C15ull >> 57);
        for (std::size_t probe = 0; probe < kProbes; ++probe) {
            Slot& s = slots[(h + probe) & (kSlots - 1)];
            if (s.type == type)
                return s.is ? reinterpret_cast<T*>(reinterpret_cast<char*>(c) + s.offset) : nullptr;
            if (!s.type) {
                T* t = dynamic_cast<T*>(c);
                s.type = type;
                s.is = t != nullptr;
                if (t) s.offset = reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c);
                return t;
            }
        }
        return dynamic_cast<T*>(c);
    }
}

}  // namespace engine
