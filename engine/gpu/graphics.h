#pragma once
// Immediate GPU operations on the current render target: choosing the target,
// clearing it, full-screen passes through a material, texture copies, and the
// GL state shared by everything that draws (viewport, blend, depth, cull).
//
// Everything here is a no-op (returning false where it returns a value) while
// no context is attached.

#include <memory>

#include "engine/core/math.h"
#include "engine/gpu/depth_texture.h"
#include "engine/gpu/material.h"
#include "engine/gpu/render_texture.h"
#include "engine/gpu/shader.h"

namespace engine {

// A pixel rectangle of a render target, origin bottom left. [Units: px]
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

class Graphics {
  public:
    // Draws into `target` from now on (creating it if needed); nullptr draws into
    // the screen. The viewport becomes the whole target. The caller keeps the
    // target alive while it is current. False when it cannot be created.
    static bool SetRenderTarget(RenderTexture* target);
    // Draws into the depth of `target` from now on (nothing writes colour); the
    // viewport becomes the whole texture and renderTarget() is nullptr. False
    // when its context is gone.
    static bool SetRenderTarget(DepthTexture& target);
    static RenderTexture* renderTarget();
    // Size of the current target. [Units: px]
    static int targetWidth();
    static int targetHeight();
    static void SetViewport(const PixelRect& r);
    static PixelRect viewport();

    // Clears the current target's colour and / or depth (the whole target,
    // whatever the viewport).
    static void Clear(bool clearDepth, bool clearColor, const Color& color, float depth = 1.0f);
    // The same for the current viewport only (a camera drawing part of the screen).
    static void ClearViewport(bool clearDepth, bool clearColor, const Color& color,
                              float depth = 1.0f);

    // Draws a full-screen triangle with `material` into the current target.
    static bool DrawFullScreen(const Material& material);
    // Full-screen pass from `source` into `dest` (nullptr: the screen):
    // `source` becomes the material's "_MainTex" and the material draws over the
    // whole of `dest`. Without a material the source is copied (scaled when the
    // sizes differ). The current target is `dest` afterwards.
    static bool Blit(const std::shared_ptr<Texture>& source, RenderTexture* dest,
                     Material* material = nullptr);
    // GPU copy of mip level 0 of `source` into `dest`. Same size and
    // compatible formats copy texel for texel; otherwise a filtered Blit into
    // `dest` (a render texture) is used. False (logged) when neither works.
    static bool CopyTexture(const std::shared_ptr<Texture>& source,
                            const std::shared_ptr<Texture>& dest);

    // Binds `texture` for sampling on texture unit `unit` (a shader property's
    // textureUnit) for the draws that follow, after Material::Bind has bound
    // the material's own textures; nullptr leaves no texture there.
    static void BindTexture(int unit, const DepthTexture* texture);

    // Applies a render state (blend, depth test and write, culling).
    static void ApplyState(const RenderState& s);
    // Forgets what ApplyState and Bind calls believe is current (after foreign
    // GL code has changed state).
    static void InvalidateState();
};

}  // namespace engine
