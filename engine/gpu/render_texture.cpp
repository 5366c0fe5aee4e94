/*
 * Gives a texture a framebuffer and an optional depth buffer so that it can be drawn into, and
 * keeps a pool of such textures for short-lived use. Make only checks the size and records the
 * settings; Create allocates the GL objects, and framebuffer() and nativeHandle() call it when
 * needed. GetTemporary hands out a pool entry, ReleaseTemporary stamps it with the pool's frame
 * counter, and CollectTemporaries advances that counter and drops entries left idle.
 */
#include "engine/gpu/render_texture.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/gpu/internal/gl_internal.h"

namespace engine {

namespace {
// Halves the longer side until it reaches 1, counting each size: 256x64 gives 9 levels (256, 128,
// ... 1).
int MipsFor(const RenderTextureDef& d) {
    if (!d.mipChain) return 1;
    int n = 1;
    for (int s = std::max(d.width, d.height); s > 1; s /= 2) ++n;
    return n;
}
// Rounds a request down to a depth size Create has a format for: 30 becomes 24, 8 becomes 0.
int NormalisedDepth(int bits) {
    if (bits >= 32) return 32;
    if (bits >= 24) return 24;
    if (bits >= 16) return 16;
    return 0;
}

struct PoolEntry {
    RenderTextureDef def;
    std::shared_ptr<RenderTexture> rt;
    bool inUse = false;
    uint64_t releasedFrame = 0;
};
struct Pool {
    std::vector<PoolEntry> entries;
    uint64_t frame = 0;
};
Pool& P() {
    // Allocated with new and kept for the whole run, so no static destructor releases textures
    // after the GL context has gone.
    static auto* p = new Pool;
    return *p;
}
// Depth is compared after rounding, so requests for 24 and 30 bits share entries.
bool SameDef(const RenderTextureDef& a, const RenderTextureDef& b) {
    return a.width == b.width && a.height == b.height && a.format == b.format &&
           NormalisedDepth(a.depthBits) == NormalisedDepth(b.depthBits) &&
           a.enableRandomWrite == b.enableRandomWrite && a.mipChain == b.mipChain &&
           a.filter == b.filter && a.wrap == b.wrap;
}
void ClearPool() {
    P().entries.clear();
}
}  // namespace

RenderTexture::RenderTexture(const RenderTextureDef& def)
    : Texture(def.width, def.height, def.format, MipsFor(def), def.filter, def.wrap),
      depthBits_(NormalisedDepth(def.depthBits)),
      randomWrite_(def.enableRandomWrite) {}

RenderTexture::~RenderTexture() {
    Release();
}

std::shared_ptr<RenderTexture> RenderTexture::Make(const RenderTextureDef& def) {
    if (def.width < 1 || def.height < 1 || def.width > 16384 || def.height > 16384) {
        Log::Error("RenderTexture: size {}x{} is outside 1..16384", def.width, def.height);
        return nullptr;
    }
    return std::make_shared<RenderTexture>(def);
}

void RenderTexture::SetEnableRandomWrite(bool on) {
    if (IsCreated()) {
        Log::Error("RenderTexture: random write must be set before Create");
        return;
    }
    randomWrite_ = on;
}

bool RenderTexture::IsCreated() const {
    // An id from an earlier context does not count as created, which lets Create build the objects
    // again.
    return id_ && gl::Live(generation_);
}

bool RenderTexture::Create() {
    if (IsCreated()) return true;
    if (!GraphicsDevice::available()) {
        Log::Error("RenderTexture {}x{} {}: no GL context", width_, height_, ToString(format_));
        return false;
    }
    if (randomWrite_ && !gl::Format(format_).imageOk) {
        Log::Error("RenderTexture: format {} cannot be written by compute kernels",
                   ToString(format_));
        randomWrite_ = false;
    }
    // An id left from a lost context is dropped without a delete call, as its number may name
    // another texture in the present context.
    id_ = 0;
    if (!AllocateStorage()) return false;
    glGenFramebuffers(1, &fbo_);
    GLint prev = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prev);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id_, 0);
    if (depthBits_ > 0) {
        const GLenum fmt = depthBits_ == 16   ? GL_DEPTH_COMPONENT16
                           : depthBits_ == 24 ? GL_DEPTH_COMPONENT24
                                              : GL_DEPTH_COMPONENT32F;
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, fmt, width_, height_);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The caller's draw target comes back before the status is acted on, so the failure path
    // leaves it bound too.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("RenderTexture {}x{} {}: framebuffer incomplete (0x{:x})", width_, height_,
                   ToString(format_), static_cast<unsigned>(status));
        Release();
        return false;
    }
    return GraphicsDevice::CheckErrors("RenderTexture::Create");
}

void RenderTexture::Release() {
    if (gl::Live(generation_)) {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (depth_) glDeleteRenderbuffers(1, &depth_);
    }
    fbo_ = depth_ = 0;
    ReleaseStorage();
}

uint32_t RenderTexture::framebuffer() {
    if (!IsCreated() && !Create()) return 0;
    return fbo_;
}

uint32_t RenderTexture::nativeHandle() const {
    if (!IsCreated() && GraphicsDevice::available()) const_cast<RenderTexture*>(this)->Create();
    return IsCreated() ? id_ : 0;
}

void RenderTexture::GenerateMips() {
    if (mipCount_ <= 1 || !IsCreated()) return;
    gl::BindForEdit(id_);
    glGenerateMipmap(GL_TEXTURE_2D);
}

// ---- pool ----

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(const RenderTextureDef& def) {
    if (!GraphicsDevice::available()) return nullptr;
    static bool hooked = false;
    if (!hooked) {
        // Hooked on first use and only once, so that detaching the context empties the pool.
        GraphicsDevice::AddDetachHook(&ClearPool);
        hooked = true;
    }
    // A pooled texture whose GPU objects were released by its user is passed over rather than
    // handed out.
    for (auto& e : P().entries)
        if (!e.inUse && SameDef(e.def, def) && e.rt->IsCreated()) {
            e.inUse = true;
            return e.rt;
        }
    auto rt = Make(def);
    if (!rt || !rt->Create()) return nullptr;
    rt->temporary_ = true;
    // The pool keeps its own reference. A caller that skips ReleaseTemporary leaves the entry
    // marked in use, where CollectTemporaries will not touch it.
    P().entries.push_back({def, rt, true, 0});
    return rt;
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBits,
                                                           TextureFormat format) {
    return GetTemporary(RenderTextureDef{
        .width = width, .height = height, .format = format, .depthBits = depthBits});
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt) {
    if (!rt || !rt->temporary_) return;
    for (auto& e : P().entries)
        if (e.rt == rt) {
            e.inUse = false;
            e.releasedFrame = P().frame;
        }
}

int RenderTexture::temporaryFreeCount() {
    int n = 0;
    for (auto& e : P().entries) n += e.inUse ? 0 : 1;
    return n;
}

void RenderTexture::CollectTemporaries(int frames) {
    auto& p = P();
    ++p.frame;
    std::erase_if(p.entries, [&](const PoolEntry& e) {
        // With frames = 4, an entry released at frame 10 survives frame 14 (14 - 10 is not above
        // 4) and goes at frame 15. A caller still holding the pointer keeps the texture itself
        // alive.
        return !e.inUse && p.frame - e.releasedFrame > static_cast<uint64_t>(frames);
    });
}

}  // namespace engine
