#pragma once
// A depth-only texture that is drawn into as a render target and sampled with
// depth comparison: a GLSL sampler2DShadow reads how much of the texels it
// filters lie nearer than the depth it is given (shadow maps).
//
// Like every GPU object it becomes inert when its context detaches.

#include <cstdint>
#include <memory>

namespace engine {

class DepthTexture {
  public:
    // A width x height 24-bit depth texture, filtered bilinearly and clamped at
    // its edges, with its framebuffer. nullptr (logged) without a context, for
    // a size outside 1..16384 or when the driver cannot draw into it.
    static std::unique_ptr<DepthTexture> Create(int width, int height);
    ~DepthTexture();
    DepthTexture(const DepthTexture&) = delete;
    DepthTexture& operator=(const DepthTexture&) = delete;

    int width() const { return width_; }  // [Units: px]
    int height() const { return height_; }
    // False once its context is gone.
    bool valid() const;

    // The GL texture and framebuffer names (0 once its context is gone).
    uint32_t nativeHandle() const;
    uint32_t framebuffer() const;

  private:
    DepthTexture(int width, int height) : width_(width), height_(height) {}
    int width_, height_;
    uint32_t texture_ = 0, fbo_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace engine
