/*
 * Blurs textures on the CPU with a separable 1-2-1 filter: sums along the rows, then sums across
 * them scaled by 1/16, then rounding to the target's format. BlurFullScreenCpu does one whole
 * blur. Run chains several, keeps each stage between calls and recomputes only what a source
 * change reaches. TexelAt works out a single texel from its neighbourhood and leaves the kept
 * stages alone. They share Sum121 and the same order of steps, which is what makes their results
 * agree.
 */
#include "game/fog/fog_blur.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"

namespace game {

namespace {
// The shader's 1-2-1 sum of three neighbours along one axis, added in its order.
engine::Vec4 Sum121(const engine::Vec4& a, const engine::Vec4& b, const engine::Vec4& c) {
    // Float addition is not associative, so the grouping must stay: adding b and c first could
    // change the last bit.
    return (a + 2.0f * b) + c;
}
}  // namespace

void BlurFullScreenCpu(const engine::compute::Texture& source, engine::compute::Texture& target) {
    const int w = source.width(), h = source.height();
    if (source.backend() != engine::compute::Backend::Cpu ||
        target.backend() != engine::compute::Backend::Cpu || target.width() != w ||
        target.height() != h || &source == &target || !source.valid() || !target.valid()) {
        engine::Log::Error("Fog blur: {} x {} into {} x {} needs two CPU textures of one size", w,
                           h, target.width(), target.height());
        return;
    }
    using engine::Vec4;
    const std::vector<Vec4>& in = source.texels();
    // Row(p) = (At(x - 1) + 2 At(x)) + At(x + 1), as the shader sums it.
    static thread_local std::vector<Vec4> rows;
    // The scratch outlives the call, one per thread; old contents do no harm, as each row is
    // filled before the second loop reads it.
    rows.resize(in.size());
    for (int y = 0; y < h; ++y) {
        const Vec4* r = &in[static_cast<size_t>(y) * w];
        Vec4* o = &rows[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            // A neighbour beyond the edge is replaced by the edge texel itself: at x = 0 the sum
            // is r[0] + 2 r[0] + r[1].
            const Vec4& a = r[x > 0 ? x - 1 : 0];
            const Vec4& b = r[x];
            const Vec4& c = r[x + 1 < w ? x + 1 : w - 1];
            o[x] = Sum121(a, b, c);
        }
    }
    std::vector<Vec4>& out = target.mutableTexels();
    for (int y = 0; y < h; ++y) {
        const Vec4* below = &rows[static_cast<size_t>(y > 0 ? y - 1 : 0) * w];
        const Vec4* mid = &rows[static_cast<size_t>(y) * w];
        const Vec4* above = &rows[static_cast<size_t>(y + 1 < h ? y + 1 : h - 1) * w];
        Vec4* o = &out[static_cast<size_t>(y) * w];
        // The weights add up to 4 along each axis, so the sum is 16 times too large; 0.0625 is
        // exactly 1/16, and a flat area keeps its value.
        for (int x = 0; x < w; ++x) o[x] = Sum121(below[x], mid[x], above[x]) * 0.0625f;
    }
    target.QuantizeAll();
}

// A fresh object has passes_ = -1, a count Run refuses, so the next run cannot match the kept
// state.
void FogBlurChainCpu::Reset() {
    *this = FogBlurChainCpu();
}

// Loads the source around (x, y), then runs the passes over a window that loses one texel on each
// side per pass, until only the asked texel is left. Away from the edges, passes = 2 at x = 5
// loads columns 3..7, computes 4..6, then 5.
engine::Vec4 FogBlurChainCpu::TexelAt(const engine::compute::Texture& source,
                                      const engine::compute::Texture& target, int passes, int x,
                                      int y) {
    using engine::Vec4;
    const int w = source.width(), h = source.height();
    if (source.backend() != engine::compute::Backend::Cpu ||
        target.backend() != engine::compute::Backend::Cpu || target.width() != w ||
        target.height() != h || !source.valid() || !target.valid() || passes < 0 || x < 0 ||
        y < 0 || x >= w || y >= h)
        return Vec4(0.0f);
    // Pass k is needed within passes - k of (x, y); the window is the texture
    // clipped to the copy's reach, indexed in texture coordinates.
    const int x0 = std::max(x - passes, 0), x1 = std::min(x + passes + 1, w);
    const int y0 = std::max(y - passes, 0), y1 = std::min(y + passes + 1, h);
    const int ww = x1 - x0;
    // Reused by later calls on the same thread. The three grow together and the swap only trades
    // buffers of equal size, so the size of stage speaks for all of them.
    static thread_local std::vector<Vec4> stage, rows, next;
    const size_t n = static_cast<size_t>(ww) * static_cast<size_t>(y1 - y0);
    // Every texel read is written first: the buffers only need the room.
    if (stage.size() < n) {
        stage.resize(n);
        rows.resize(n);
        next.resize(n);
    }
    auto at = [&](std::vector<Vec4>& v, int tx, int ty) -> Vec4& {
        return v[static_cast<size_t>(ty - y0) * ww + (tx - x0)];
    };
    const bool sameFormat = source.format() == target.format();
    const std::vector<Vec4>& in = source.texels();
    for (int ty = y0; ty < y1; ++ty) {
        const Vec4* row = &in[static_cast<size_t>(ty) * w];
        for (int tx = x0; tx < x1; ++tx)
            at(stage, tx, ty) = sameFormat ? row[tx] : target.Quantize(row[tx]);
    }
    // The sums of Run, in the same order, over the shrinking window.
    for (int k = 1; k <= passes; ++k) {
        const int r = passes - k;
        const int kx0 = std::max(x - r, 0), kx1 = std::min(x + r + 1, w);
        const int ky0 = std::max(y - r, 0), ky1 = std::min(y + r + 1, h);
        // The row sums cover one row more on each side than the output, because the sum across
        // rows below reads both neighbours.
        for (int ty = std::max(ky0 - 1, 0); ty < std::min(ky1 + 1, h); ++ty)
            for (int tx = kx0; tx < kx1; ++tx) {
                const Vec4& a = at(stage, tx > 0 ? tx - 1 : 0, ty);
                const Vec4& b = at(stage, tx, ty);
                const Vec4& c = at(stage, tx + 1 < w ? tx + 1 : w - 1, ty);
                at(rows, tx, ty) = Sum121(a, b, c);
            }
        for (int ty = ky0; ty < ky1; ++ty) {
            for (int tx = kx0; tx < kx1; ++tx) {
                const Vec4& below = at(rows, tx, ty > 0 ? ty - 1 : 0);
                const Vec4& mid = at(rows, tx, ty);
                const Vec4& above = at(rows, tx, ty + 1 < h ? ty + 1 : h - 1);
                at(next, tx, ty) = Sum121(below, mid, above) * 0.0625f;
            }
            // Rounded after each pass, not once at the end: the next pass must start from values
            // the format can hold, as it does in Run.
            target.QuantizeValues(&at(next, kx0, ty), static_cast<size_t>(kx1 - kx0));
        }
        // The next pass reads at most one texel beyond its own window, which is just what this
        // pass computed, so leftovers outside it are not read.
        std::swap(stage, next);
    }
    return at(stage, x, y);
}

void FogBlurChainCpu::Run(const engine::compute::Texture& source, engine::compute::Texture& target,
                          int passes) {
    const int w = source.width(), h = source.height();
    if (source.backend() != engine::compute::Backend::Cpu ||
        target.backend() != engine::compute::Backend::Cpu || target.width() != w ||
        target.height() != h || &source == &target || !source.valid() || !target.valid() ||
        passes < 0) {
        engine::Log::Error(
            "Fog blur: {} x {} into {} x {} ({} passes) needs two CPU textures of one size", w, h,
            target.width(), target.height(), passes);
        return;
    }
    using engine::Vec4;
    const size_t n = static_cast<size_t>(w) * h;
    engine::compute::TexelRect rect = source.whole();
    // The kept stages count only for the same textures and pass count, and only while the target
    // still has the version the last run left; a write by someone else forces a full run.
    const bool same = source_ == &source && target_ == &target && passes_ == passes &&
                      targetVersion_ == target.version() &&
                      stages_.size() == static_cast<size_t>(passes) + 1 && stages_[0].size() == n;
    if (same) {
        // Narrows rect to the source texels that changed; otherwise it stays the whole texture.
        if (!source.ChangedSince(sourceVersion_, rect)) return;
    } else {
        stages_.assign(static_cast<size_t>(passes) + 1, std::vector<Vec4>(n));
        rows_.assign(n, Vec4(0.0f));
    }
    // The copy, converted to the target's format as engine::compute::Texture::CopyFrom does.
    const std::vector<Vec4>& in = source.texels();
    std::vector<Vec4>& copy = stages_[0];
    const bool sameFormat = source.format() == target.format();
    for (int y = rect.y0; y < rect.y1; ++y)
        for (int x = rect.x0; x < rect.x1; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            copy[i] = sameFormat ? in[i] : target.Quantize(in[i]);
        }
    // Each pass as BlurFullScreenCpu sums it, over the rectangle it reaches.
    for (int k = 1; k <= passes; ++k) {
        // A stage can differ only within k texels of a source change: if column 10 alone changed,
        // pass 2 recomputes columns 8..12. Outside that, the stage still holds correct values from
        // the last run.
        const engine::compute::TexelRect r = rect.Grown(k, w, h);
        const std::vector<Vec4>& from = stages_[static_cast<size_t>(k) - 1];
        std::vector<Vec4>& to = stages_[static_cast<size_t>(k)];
        // All passes share rows_, so rows outside ry0..ry1 may hold sums of another pass. The
        // extra row on each side gives the sum across rows fresh neighbours.
        const int ry0 = std::max(r.y0 - 1, 0), ry1 = std::min(r.y1 + 1, h);
        for (int y = ry0; y < ry1; ++y) {
            const Vec4* row = &from[static_cast<size_t>(y) * w];
            Vec4* o = &rows_[static_cast<size_t>(y) * w];
            for (int x = r.x0; x < r.x1; ++x) {
                const Vec4& a = row[x > 0 ? x - 1 : 0];
                const Vec4& b = row[x];
                const Vec4& c = row[x + 1 < w ? x + 1 : w - 1];
                o[x] = Sum121(a, b, c);
            }
        }
        for (int y = r.y0; y < r.y1; ++y) {
            const Vec4* below = &rows_[static_cast<size_t>(y > 0 ? y - 1 : 0) * w];
            const Vec4* mid = &rows_[static_cast<size_t>(y) * w];
            const Vec4* above = &rows_[static_cast<size_t>(y + 1 < h ? y + 1 : h - 1) * w];
            Vec4* o = &to[static_cast<size_t>(y) * w];
            for (int x = r.x0; x < r.x1; ++x) o[x] = Sum121(below[x], mid[x], above[x]) * 0.0625f;
            target.QuantizeValues(o + r.x0, static_cast<size_t>(r.x1 - r.x0));
        }
    }
    // Texels outside the last pass's reach are already right in the target, so only this rectangle
    // is copied and reported as changed.
    const engine::compute::TexelRect reach = rect.Grown(passes, w, h);
    const std::vector<Vec4>& last = stages_.back();
    std::vector<Vec4>& out = target.texelsToPatch();
    for (int y = reach.y0; y < reach.y1; ++y)
        std::copy_n(&last[static_cast<size_t>(y) * w + reach.x0], reach.x1 - reach.x0,
                    &out[static_cast<size_t>(y) * w + reach.x0]);
    target.NoteChanged(reach);
    source_ = &source;
    target_ = &target;
    passes_ = passes;
    sourceVersion_ = source.version();
    // Read after the change is noted, so that this run's own write is not taken for someone else's
    // next time.
    targetVersion_ = target.version();
}

}  // namespace game
