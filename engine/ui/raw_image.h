#pragma once
// A raw image: any texture (a camera's render texture, a texture painted by
// code) over the element's rectangle, tinted by the colour. The texture is
// shared: the image keeps it alive. Without a texture it draws white.

#include <memory>

#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"

namespace engine {
class Texture;
}  // namespace engine

namespace engine::ui {

class RawImage : public Graphic {
  public:
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void SetTexture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
    // The part of the texture shown, in texture coordinates (0..1, y up).
    Rect uvRect() const { return uvRect_; }
    void SetUvRect(const Rect& r) { uvRect_ = r; }

    void PopulateMesh(UiMesh& mesh, const UiBuildContext& ctx) const override;
    void Reflect(Reflector& r) override;

  private:
    std::shared_ptr<Texture> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine::ui
