#pragma once
// Render textures: GPU-only textures that cameras, full-screen passes and
// compute kernels write, with an optional depth buffer, and the pool of
// temporary ones.
//
// Usage follows the make / configure / Create order:
//   auto rt = RenderTexture::Make({.width = 256, .height = 256, .format = TextureFormat::RGBA16});
//   rt->SetEnableRandomWrite(true);  // before Create
//   rt->Create();

#include <memory>

#include "engine/gpu/texture.h"

namespace engine {

struct RenderTextureDef {
    int width = 256;  // [Units: px] [Limit: 1..16384]
    int height = 256;
    TextureFormat format = TextureFormat::RGBA8;
    // Depth buffer bits: 0 (none), 16, 24 or 32. Values 1..15 mean none, as a
    // texture used only as a colour target needs no depth.
    int depthBits = 0;
    // Compute kernels may write it as an image (needs a format images allow).
    bool enableRandomWrite = false;
    bool mipChain = false;
    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Clamp;
};

class RenderTexture : public Texture {
  public:
    // A render texture not yet on the GPU (Create makes it). nullptr (logged)
    // for a size outside 1..16384.
    static std::shared_ptr<RenderTexture> Make(const RenderTextureDef& def);

    int depthBits() const { return depthBits_; }
    bool enableRandomWrite() const { return randomWrite_; }
    // Only before Create; afterwards the call is logged and ignored.
    void SetEnableRandomWrite(bool on);

    // Makes the GPU texture, depth buffer and framebuffer. Idempotent. False
    // (logged) without a context.
    bool Create();
    bool IsCreated() const;
    // Frees the GPU objects; Create makes them again.
    void Release();

    // The GL framebuffer drawing into it (0 when not created). Creates on use.
    uint32_t framebuffer();
    uint32_t nativeHandle() const override;
    // Regenerates the mip chain from level 0 (no-op without one).
    void GenerateMips();

    // ---- the temporary pool ----
    // A created render texture of exactly this description, reused from the
    // pool when one is free. Its contents are undefined. nullptr without a
    // context.
    static std::shared_ptr<RenderTexture> GetTemporary(const RenderTextureDef& def);
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBits = 0,
                                                       TextureFormat format = TextureFormat::RGBA8);
    // Returns a texture to the pool. Textures not from the pool are ignored.
    // Pooled textures unused for a few frames are freed.
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt);
    // Textures held by the pool and free for reuse (tests).
    static int temporaryFreeCount();
    // Frees pool entries returned more than `frames` frames ago; the renderer
    // calls it once a frame.
    static void CollectTemporaries(int frames = 4);

    explicit RenderTexture(const RenderTextureDef& def);  // use Make
    ~RenderTexture() override;

  private:
    friend class Graphics;
    int depthBits_;
    bool randomWrite_;
    mutable uint32_t fbo_ = 0;
    mutable uint32_t depth_ = 0;
    bool temporary_ = false;
};

}  // namespace engine
