/*
 * Directs drawing to a target, applies render state and performs clears, full-screen passes and
 * texture copies. The functions share one GraphicsState: SetRenderTarget records the target and
 * viewport that the size queries and ClearViewport read, and ApplyState sends GL only what differs
 * from the state it cached. CopyTexture falls back to Blit, which sets the target and calls
 * DrawFullScreen, which in turn goes through ApplyState. GL code that changes the cached settings
 * directly must be followed by InvalidateState, or later draws may skip a change they need.
 */
#include "engine/gpu/graphics.h"

#include "engine/core/log.h"
#include "engine/gpu/depth_texture.h"
#include "engine/gpu/internal/gl_internal.h"

namespace engine {

namespace {
struct GraphicsState {
    // Neither target is owned: the object has to stay alive while it is current. At most one of
    // the two is set, and both null means the screen.
    RenderTexture* target = nullptr;
    const DepthTexture* depthTarget = nullptr;
    PixelRect viewport;
    // What ApplyState last set; `known` false forces the next call to set everything.
    bool known = false;
    RenderState state;
    GLuint emptyVao = 0;
    // The device generation the vertex array was made under; a name from an earlier context means
    // nothing in a later one.
    uint64_t emptyVaoGeneration = 0;
    std::shared_ptr<Material> copyMaterial;
    uint64_t copyGeneration = 0;
};
// Allocated once and never freed, so no destructor touches GPU objects during static destruction
// at exit.
GraphicsState& G() {
    static auto* g = new GraphicsState;
    return *g;
}
// A new context starts from GL's defaults, so the cached state is marked unknown. The vertex array
// is deleted only if its generation is still live, but its name is cleared either way.
void OnDetach() {
    auto& g = G();
    g.target = nullptr;
    g.depthTarget = nullptr;
    g.known = false;
    if (g.emptyVao && gl::Live(g.emptyVaoGeneration)) glDeleteVertexArrays(1, &g.emptyVao);
    g.emptyVao = 0;
    g.copyMaterial.reset();
}
// The flag keeps OnDetach from being registered again on each call.
void Hook() {
    static bool hooked = false;
    if (!hooked) {
        GraphicsDevice::AddDetachHook(&OnDetach);
        hooked = true;
    }
}
}  // namespace

namespace gl {
void BindEmptyVertexArray() {
    auto& g = G();
    Hook();
    // Made on first use, and again when the stored name belongs to a device that is gone. Core
    // profiles refuse to draw without a bound vertex array, even when the shader reads no
    // attributes.
    if (!g.emptyVao || !Live(g.emptyVaoGeneration)) {
        glGenVertexArrays(1, &g.emptyVao);
        g.emptyVaoGeneration = GraphicsDevice::generation();
    }
    glBindVertexArray(g.emptyVao);
}
}  // namespace gl

bool Graphics::SetRenderTarget(RenderTexture* target) {
    if (!GraphicsDevice::available()) return false;
    Hook();
    auto& g = G();
    GLuint fbo = GraphicsDevice::screenFramebuffer();
    int w = GraphicsDevice::screenWidth(), h = GraphicsDevice::screenHeight();
    if (target) {
        fbo = target->framebuffer();
        // Returns before anything is stored or bound, so the previous target stays in effect.
        if (!fbo) return false;
        w = target->width();
        h = target->height();
    }
    g.target = target;
    g.depthTarget = nullptr;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Switching targets resets the viewport to the whole target, so a smaller one must be set
    // afterwards.
    SetViewport({0, 0, w, h});
    return true;
}

bool Graphics::SetRenderTarget(DepthTexture& target) {
    if (!GraphicsDevice::available() || !target.valid()) return false;
    Hook();
    auto& g = G();
    // Clearing the colour target keeps the two exclusive, as targetWidth and targetHeight test it
    // first. renderTarget() therefore returns null here, just as it does for the screen.
    g.target = nullptr;
    g.depthTarget = &target;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    SetViewport({0, 0, target.width(), target.height()});
    return true;
}

RenderTexture* Graphics::renderTarget() {
    return G().target;
}

int Graphics::targetWidth() {
    const auto& g = G();
    if (g.target) return g.target->width();
    if (g.depthTarget) return g.depthTarget->width();
    return GraphicsDevice::screenWidth();
}

int Graphics::targetHeight() {
    const auto& g = G();
    if (g.target) return g.target->height();
    if (g.depthTarget) return g.depthTarget->height();
    return GraphicsDevice::screenHeight();
}

void Graphics::SetViewport(const PixelRect& r) {
    // Recorded even without a device, so viewport() returns the last value asked for.
    G().viewport = r;
    if (GraphicsDevice::available()) glViewport(r.x, r.y, r.width, r.height);
}

PixelRect Graphics::viewport() {
    return G().viewport;
}

namespace {
void ClearBits(bool clearDepth, bool clearColor, const Color& color, float depth) {
    GLbitfield bits = 0;
    if (clearColor) {
        // glClear obeys the write masks, so a channel masked off would keep its old contents.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(color.r, color.g, color.b, color.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth) {
        glDepthMask(GL_TRUE);
        // Keeps the cache in step with the mask just set. Suppose the last draw had zWrite off:
        // without this line the cache would still say false, and the next draw with zWrite off
        // would see no difference and write depth after all.
        G().state.zWrite = true;
        // Desktop GL before 4.1 has only the double version, and ES has only the float one.
        if (GraphicsDevice::features().clearDepthf)
            glClearDepthf(depth);
        else
            glClearDepth(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    glClear(bits);
}
}  // namespace

void Graphics::Clear(bool clearDepth, bool clearColor, const Color& color, float depth) {
    if (!GraphicsDevice::available() || (!clearDepth && !clearColor)) return;
    // The scissor also limits glClear, so it is turned off to reach the whole target.
    glDisable(GL_SCISSOR_TEST);
    ClearBits(clearDepth, clearColor, color, depth);
    GraphicsDevice::BeginPass();
}

void Graphics::ClearViewport(bool clearDepth, bool clearColor, const Color& color, float depth) {
    if (!GraphicsDevice::available() || (!clearDepth && !clearColor)) return;
    const PixelRect& r = G().viewport;
    // glClear ignores the viewport, so the scissor rectangle confines it. It is switched off again
    // afterwards because later draws would be cut to it too. No new pass is begun here, unlike in
    // Clear.
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.x, r.y, r.width, r.height);
    ClearBits(clearDepth, clearColor, color, depth);
    glDisable(GL_SCISSOR_TEST);
}

void Graphics::BindTexture(int unit, const DepthTexture* texture) {
    if (!GraphicsDevice::available() || unit < 0) return;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture ? texture->nativeHandle() : 0);
    // Unit 0 is made active again, so a later bind that names no unit does not land on this one. A
    // null texture unbinds the unit.
    glActiveTexture(GL_TEXTURE0);
}

void Graphics::ApplyState(const RenderState& s) {
    if (!GraphicsDevice::available()) return;
    auto& g = G();
    // When the cached state is unknown every group is sent; otherwise only the groups that differ.
    const bool all = !g.known;
    if (all || s.blend != g.state.blend) {
        switch (s.blend) {
            case BlendMode::Opaque:
                glDisable(GL_BLEND);
                break;
            case BlendMode::AlphaBlend:
                glEnable(GL_BLEND);
                // Alpha has its own source factor so that coverage adds up. Drawing alpha 0.5 over
                // an opaque target gives 0.5 + 1 * 0.5 = 1; with GL_SRC_ALPHA for alpha too it
                // would be 0.25 + 0.5 = 0.75.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                    GL_ONE_MINUS_SRC_ALPHA);
                break;
            case BlendMode::Additive:
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                break;
            case BlendMode::Premultiplied:
                glEnable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                break;
        }
    }
    if (all || s.zTest != g.state.zTest) {
        if (s.zTest) {
            glEnable(GL_DEPTH_TEST);
            // Equal depth passes, so the same geometry can be drawn again over itself in a later
            // pass.
            glDepthFunc(GL_LEQUAL);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
    }
    if (all || s.zWrite != g.state.zWrite) glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
    // Both values go to GL in one call, so a change in either sends both. The offset is disabled
    // only when both are zero.
    if (all || s.depthBiasFactor != g.state.depthBiasFactor ||
        s.depthBiasUnits != g.state.depthBiasUnits) {
        if (s.depthBiasFactor != 0 || s.depthBiasUnits != 0) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(s.depthBiasFactor, s.depthBiasUnits);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }
    if (all || s.cull != g.state.cull) {
        switch (s.cull) {
            case CullMode::Off:
                glDisable(GL_CULL_FACE);
                break;
            case CullMode::Back:
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                break;
            case CullMode::Front:
                glEnable(GL_CULL_FACE);
                glCullFace(GL_FRONT);
                break;
        }
    }
    g.state = s;
    g.known = true;
}

void Graphics::InvalidateState() {
    // The cached values stay, but the next ApplyState ignores them and sends everything.
    G().known = false;
}

bool Graphics::DrawFullScreen(const Material& material) {
    // A material that cannot be bound ends the call before any state changes or anything is drawn.
    if (!material.Bind()) return false;
    // A full-screen pass covers every pixel once: no depth, no culling, the
    // material's blending.
    RenderState s = material.renderState();
    s.zTest = false;
    s.zWrite = false;
    s.cull = CullMode::Off;
    ApplyState(s);
    gl::BindEmptyVertexArray();
    // One triangle covering the viewport: the vertex shader makes it from gl_VertexID.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    GraphicsDevice::CountDraw(1);
    return true;
}

bool Graphics::Blit(const std::shared_ptr<Texture>& source, RenderTexture* dest,
                    Material* material) {
    if (!GraphicsDevice::available() || !source) return false;
    auto& g = G();
    Material* m = material;
    if (!m) {
        if (!g.copyMaterial) {
            // The copy material is built on first use and kept until the device detaches. If the
            // shader is not found nothing is stored, so the next call looks again.
            auto shader = Shader::Find("Blit");
            if (!shader) return false;
            g.copyMaterial = std::make_shared<Material>(shader);
        }
        m = g.copyMaterial.get();
    }
    // A caller's own material keeps this texture after the call; only the shared one is emptied
    // below.
    m->SetMainTexture(source);
    // `dest` remains the current target when Blit returns, and null means the screen.
    if (!SetRenderTarget(dest)) return false;
    GraphicsDevice::BeginPass();
    const bool ok = DrawFullScreen(*m);
    if (!material) m->SetMainTexture(nullptr);  // the shared copy material keeps nothing alive
    return ok;
}

bool Graphics::CopyTexture(const std::shared_ptr<Texture>& source,
                           const std::shared_ptr<Texture>& dest) {
    if (!GraphicsDevice::available() || !source || !dest) return false;
    const GLuint src = source->nativeHandle(), dst = dest->nativeHandle();
    if (!src || !dst) {
        Log::Error("CopyTexture: a texture has no GPU storage");
        return false;
    }
    // The direct copy moves mip level 0 only and leaves the target and render state alone. It
    // needs equal sizes, equal internal formats and the feature; on a 3.3 or ES 3.1 level the copy
    // is drawn instead.
    if (source->width() == dest->width() && source->height() == dest->height() &&
        source->glInternalFormat() == dest->glInternalFormat() &&
        GraphicsDevice::features().copyImage) {
        glCopyImageSubData(src, GL_TEXTURE_2D, 0, 0, 0, 0, dst, GL_TEXTURE_2D, 0, 0, 0, 0,
                           source->width(), source->height(), 1);
        return GraphicsDevice::CheckErrors("Graphics::CopyTexture");
    }
    // Drawing needs a framebuffer to draw into, so a plain texture cannot be the destination on
    // this path.
    auto* rt = dynamic_cast<RenderTexture*>(dest.get());
    if (!rt) {
        Log::Error("CopyTexture: {}x{} {} into {}x{} {} needs a render texture as destination",
                   source->width(), source->height(), ToString(source->format()), dest->width(),
                   dest->height(), ToString(dest->format()));
        return false;
    }
    // Blit leaves its destination bound, so the render texture in use before is remembered and set
    // again, whether or not the copy worked.
    RenderTexture* previous = G().target;
    const bool ok = Blit(source, rt, nullptr);
    SetRenderTarget(previous);
    return ok;
}

}  // namespace engine
