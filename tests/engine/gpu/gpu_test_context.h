#pragma once
// One offscreen context shared by a test binary's tests (making one per test
// would cost more than most tests do).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics_device.h"

namespace engine::gputest {

inline std::unique_ptr<GpuContext>& SharedContextSlot() {
    static std::unique_ptr<GpuContext> ctx;
    return ctx;
}

// The shared context, made on first use; nullptr when this machine has no GL at all.
inline GpuContext* SharedContext() {
    auto& slot = SharedContextSlot();
    if (!slot && !GraphicsDevice::available()) {
        std::string error;
        slot = GpuContext::Create({.width = 320, .height = 240}, error);
    }
    return slot.get();
}

inline void ReleaseSharedContext() {
    SharedContextSlot().reset();
}

}  // namespace engine::gputest

// Skips the test (with the reason) when no GL context can be made at all.
#define ZR_REQUIRE_GPU()                                                            \
    do {                                                                            \
        if (!::engine::gputest::SharedContext())                                    \
            GTEST_SKIP() << "no OpenGL 4.3 context can be created on this machine"; \
    } while (0)
