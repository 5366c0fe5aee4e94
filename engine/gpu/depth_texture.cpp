/*
 * Creates a 24-bit depth texture together with the framebuffer that draws into it, and hands both
 * out as GL names. Create ties the two to one context generation; the accessors and the destructor
 * use the names only while that generation is live, so an object that outlasts its context answers
 * 0 and deletes nothing.
 */
#include "engine/gpu/depth_texture.h"

#include "engine/core/log.h"
#include "engine/gpu/internal/gl_internal.h"

namespace engine {

std::unique_ptr<DepthTexture> DepthTexture::Create(int width, int height) {
    if (!GraphicsDevice::available()) {
        Log::Error("DepthTexture {}x{}: no GL context", width, height);
        return nullptr;
    }
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        Log::Error("DepthTexture: size {}x{} is outside 1..16384", width, height);
        return nullptr;
    }
    std::unique_ptr<DepthTexture> t(new DepthTexture(width, height));
    // Set before any GL name exists, because the failure returns below destroy t, and its
    // destructor frees names only for a live generation.
    t->generation_ = GraphicsDevice::generation();
    glGenTextures(1, &t->texture_);
    gl::BindForEdit(t->texture_);
    if (GraphicsDevice::features().textureStorage)
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, width, height);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
    // The texture has a single level, so the minifying filter must be one that uses no mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A lookup compares instead of returning depth: reference 0.4 against a stored 0.5 passes as
    // 1, against 0.3 it gives 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &t->fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t->texture_, 0);
    // No colour attachment exists, so colour drawing and reading are turned off for this
    // framebuffer.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("DepthTexture {}x{}: framebuffer incomplete (0x{:x})", width, height,
                   static_cast<unsigned>(status));
        return nullptr;
    }
    if (!GraphicsDevice::CheckErrors("DepthTexture::Create")) return nullptr;
    return t;
}

DepthTexture::~DepthTexture() {
    if (!gl::Live(generation_)) return;
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (texture_) glDeleteTextures(1, &texture_);
}

bool DepthTexture::valid() const {
    return texture_ && gl::Live(generation_);
}

uint32_t DepthTexture::nativeHandle() const {
    return valid() ? texture_ : 0;
}

uint32_t DepthTexture::framebuffer() const {
    return valid() ? fbo_ : 0;
}

}  // namespace engine
