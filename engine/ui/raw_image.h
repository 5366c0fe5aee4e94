#pragma once
// A raw image: any texture (a camera's render texture, a texture painted by
// code) over the element's rectangle, tinted by the colour. The texture is
// shared: the image keeps it alive. With a source camera it shows whatever
// that camera's target texture is each frame (a mini-map, a close-up), which
// is how scene files wire one up. Without either it draws white.

#include <memory>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"

namespace engine {
class Camera;
class Texture;
}  // namespace engine

namespace engine::ui {

class RawImage : public Graphic {
  public:
    // The texture drawn: the source camera's target when there is one.
    std::shared_ptr<Texture> texture() const;
    void SetTexture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
    Camera* sourceCamera() const;
    void SetSourceCamera(Camera* cam);
    // The part of the texture shown, in texture coordinates (0..1, y up).
    Rect uvRect() const { return uvRect_; }
    void SetUvRect(const Rect& r) { uvRect_ = r; }

    void PopulateMesh(UiMesh& mesh, const UiBuildContext& ctx) const override;
    void Reflect(Reflector& r) override;

  private:
    std::shared_ptr<Texture> texture_;
    Ref<Camera> sourceCamera_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine::ui
