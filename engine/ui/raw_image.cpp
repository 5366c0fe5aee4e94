/*
 * Draws one textured quad over the element's rectangle, choosing the texture anew at each mesh
 * build so that a camera's current target is picked up.
 */
#include "engine/ui/raw_image.h"

#include "engine/core/reflect.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// A source camera without a target texture falls back to texture_.
std::shared_ptr<Texture> RawImage::texture() const {
    if (const Camera* cam = sourceCamera_.Get())
        if (cam->targetTexture()) return cam->targetTexture();
    return texture_;
}

Camera* RawImage::sourceCamera() const {
    return sourceCamera_.Get();
}
void RawImage::SetSourceCamera(Camera* cam) {
    sourceCamera_ = Ref<Camera>(cam);
}

void RawImage::PopulateMesh(UiMesh& mesh, const UiBuildContext&) const {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    UiQuad q;
    q.rect = rt->rect();
    q.color = drawnColor();
    q.shape = UiShape::Texture;
    q.texture = texture();
    // The quad wants two corners, not a size: x 0.25 with width 0.5 becomes 0.25 to 0.75.
    q.uv = {uvRect_.x, uvRect_.y, uvRect_.x + uvRect_.width, uvRect_.y + uvRect_.height};
    mesh.Add(std::move(q));
}

void RawImage::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    r.Field("sourceCamera", sourceCamera_);
    Vec4 uv{uvRect_.x, uvRect_.y, uvRect_.width, uvRect_.height};
    r.Field("uvRect", uv);
    uvRect_ = {uv.x, uv.y, uv.z, uv.w};
}

}  // namespace engine::ui
