/*
 * Gives each Object a slot in a process-wide table, so a Handle can be tested for a live target.
 * Construction reuses a freed slot or appends one, and destruction empties it for reuse. The table
 * has no lock, so threads must not use it at the same time.
 */
#include "engine/core/object.h"

#include <cassert>
#include <vector>

namespace engine {

namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct SlotTable {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty
    std::vector<uint32_t> free;
};
SlotTable& Table() {
    static SlotTable t;
    return t;
}
}  // namespace

Object::Object() {
    auto& t = Table();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].object = this;
    handle_ = {index, t.slots[index].generation};
}

Object::~Object() {
    auto& t = Table();
    Slot& s = t.slots[handle_.index];
    assert(s.object == this);
    s.object = nullptr;
    // Outdates old handles: after {5, 1} dies, the next object in slot 5 gets {5, 2}, and {5, 1}
    // resolves to null.
    ++s.generation;
    t.free.push_back(handle_.index);
}

Object* Object::Resolve(Handle h) {
    if (h.index == 0) return nullptr;
    auto& t = Table();
    if (h.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[h.index];
    return s.generation == h.generation ? s.object : nullptr;
}

}  // namespace engine
