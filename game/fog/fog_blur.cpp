#include "game/fog/fog_blur.h"

#include <vector>

#include "engine/core/log.h"

namespace game {

void BlurFullScreenCpu(const FogTexture& source, FogTexture& target) {
    const int w = source.width(), h = source.height();
    if (source.backend() != FogBackend::Cpu || target.backend() != FogBackend::Cpu ||
        target.width() != w || target.height() != h || &source == &target || !source.valid() ||
        !target.valid()) {
        engine::Log::Error("Fog blur: {} x {} into {} x {} needs two CPU textures of one size", w,
                           h, target.width(), target.height());
        return;
    }
    using engine::Vec4;
    const std::vector<Vec4>& in = source.texels();
    // Row(p) = (At(x - 1) + 2 At(x)) + At(x + 1), as the shader sums it.
    static thread_local std::vector<Vec4> rows;
    rows.resize(in.size());
    for (int y = 0; y < h; ++y) {
        const Vec4* r = &in[static_cast<size_t>(y) * w];
        Vec4* o = &rows[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            const Vec4& a = r[x > 0 ? x - 1 : 0];
            const Vec4& b = r[x];
            const Vec4& c = r[x + 1 < w ? x + 1 : w - 1];
            o[x] = (a + 2.0f * b) + c;
        }
    }
    std::vector<Vec4>& out = target.mutableTexels();
    for (int y = 0; y < h; ++y) {
        const Vec4* below = &rows[static_cast<size_t>(y > 0 ? y - 1 : 0) * w];
        const Vec4* mid = &rows[static_cast<size_t>(y) * w];
        const Vec4* above = &rows[static_cast<size_t>(y + 1 < h ? y + 1 : h - 1) * w];
        Vec4* o = &out[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) o[x] = ((below[x] + 2.0f * mid[x]) + above[x]) * 0.0625f;
    }
    target.QuantizeAll();
}

}  // namespace game
