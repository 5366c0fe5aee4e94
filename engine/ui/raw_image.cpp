#include "engine/ui/raw_image.h"

#include "engine/core/reflect.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

void RawImage::PopulateMesh(UiMesh& mesh, const UiBuildContext&) const {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    UiQuad q;
    q.rect = rt->rect();
    q.color = drawnColor();
    q.shape = UiShape::Texture;
    q.texture = texture_;
    q.uv = {uvRect_.x, uvRect_.y, uvRect_.x + uvRect_.width, uvRect_.y + uvRect_.height};
    mesh.Add(std::move(q));
}

void RawImage::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    Vec4 uv{uvRect_.x, uvRect_.y, uvRect_.width, uvRect_.height};
    r.Field("uvRect", uv);
    uvRect_ = {uv.x, uv.y, uv.z, uv.w};
}

}  // namespace engine::ui
