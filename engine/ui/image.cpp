/*
 * Turns a sprite, or a plain colour, into one quad over the element's rectangle, and reads and
 * writes the image's scene fields. PopulateMesh starts from the rectangle and drawn colour, lets
 * the sprite supply shape, texture and proportions, then applies the partial fill. Reflect handles
 * the sprite by hand, because it is stored as a name or a shape description.
 */
#include "engine/ui/image.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

void Image::SetFillAmount(float f) {
    fillAmount_ = std::clamp(f, 0.0f, 1.0f);
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite_) return;
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, sprite_->pixelSize().x);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, sprite_->pixelSize().y);
}

void Image::PopulateMesh(UiMesh& mesh, const UiBuildContext&) const {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    UiQuad q;
    q.rect = rt->rect();
    q.color = drawnColor();
    q.shape = UiShape::Rect;
    if (sprite_) {
        q.shape = sprite_->uiShape();
        q.param = sprite_->param();
        q.uv = sprite_->uv();
        q.texture = sprite_->texture();
        // Both sizes must be positive, as they are divided by each other and the result divides
        // again. A square sprite in a 200 x 100 rectangle has aspect 1, below 2, so the width
        // becomes 100 and x moves by 50.
        if (preserveAspect_ && sprite_->pixelSize().x > 0 && sprite_->pixelSize().y > 0) {
            const float aspect = sprite_->pixelSize().x / sprite_->pixelSize().y;
            Rect& r = q.rect;
            if (r.width / r.height > aspect) {
                const float w = r.height * aspect;
                r.x += (r.width - w) * 0.5f;
                r.width = w;
            } else {
                const float h = r.width / aspect;
                r.y += (r.height - h) * 0.5f;
                r.height = h;
            }
        }
    }
    if (type_ == Type::Filled) {
        // An empty fill adds no quad at all.
        if (fillAmount_ <= 0) return;
        q.fill = {true, fillMethod_, fillOrigin_, fillClockwise_, fillAmount_};
    }
    mesh.Add(std::move(q));
}

void Image::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    if (r.mode() == Reflector::Mode::Save) {
        Json& j = r.json()["sprite"];
        if (!sprite_) {
            j = nullptr;
        } else if (!sprite_->name().empty()) {
            j = sprite_->name();
        } else if (sprite_->shape() != SpriteShape::Texture) {
            j = {{"shape", ToString(sprite_->shape())}, {"param", sprite_->param()}};
        } else {
            j = nullptr;  // an unnamed texture region cannot be written down
        }
    } else if (auto it = r.json().find("sprite"); it != r.json().end()) {
        if (it->is_null()) {
            sprite_.reset();
        } else if (it->is_string()) {
            auto s = Sprite::Find(it->get<std::string>());
            if (!s) r.AddError("field 'sprite': no sprite named '" + it->get<std::string>() + "'");
            sprite_ = std::move(s);
        } else if (it->is_object()) {
            const std::string name = it->value("shape", std::string("Rect"));
            const auto shape = FromString<SpriteShape>(name);
            if (!shape || *shape == SpriteShape::Texture)
                r.AddError("field 'sprite': unknown shape '" + name + "'");
            else
                sprite_ = Sprite::MakeShape(*shape, it->value("param", 0.0f));
        } else {
            r.AddError("field 'sprite': expected a name or {\"shape\": ...}");
        }
    }
    r.Field("type", type_);
    r.Field("fillMethod", fillMethod_);
    r.Field("fillOrigin", fillOrigin_);
    r.Field("fillClockwise", fillClockwise_);
    r.Field("fillAmount", fillAmount_);
    r.Field("preserveAspect", preserveAspect_);
    // The field is written directly on load, bypassing SetFillAmount, so the 0..1 range is
    // restored here: a stored 1.5 becomes 1.
    if (r.mode() == Reflector::Mode::Load) fillAmount_ = std::clamp(fillAmount_, 0.0f, 1.0f);
}

}  // namespace engine::ui
