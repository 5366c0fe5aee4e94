#pragma once
// An image: a sprite stretched over the element's rectangle, tinted by the
// colour, optionally drawn in part (fill amount). Without a sprite it is a
// plain rectangle of its colour, which also makes an invisible hit area when
// the alpha is 0.
//
// Scene fields: "sprite" is a sprite name ("Circle", a registered icon) or
// {"shape": "RoundedRect", "param": 24}; "type" "Simple" or "Filled".

#include <memory>

#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"

namespace engine::ui {

class Image : public Graphic {
  public:
    enum class Type { Simple, Filled };

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }

    Type type() const { return type_; }
    void SetType(Type t) { type_ = t; }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    // See FillMethod for the origins of each method.
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int o) { fillOrigin_ = o; }
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool c) { fillClockwise_ = c; }
    // The drawn part when the type is Filled. [Range: 0..1] (clamped)
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f);
    // Keeps the sprite's proportions inside the rectangle (centred).
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool on) { preserveAspect_ = on; }

    // Resizes the rectangle to the sprite's pixel size.
    void SetNativeSize();

    void PopulateMesh(UiMesh& mesh, const UiBuildContext& ctx) const override;
    void Reflect(Reflector& r) override;

  private:
    std::shared_ptr<Sprite> sprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    float fillAmount_ = 1;
    bool preserveAspect_ = false;
};

constexpr auto EnumNamesOf(Image::Type) {
    using enum Image::Type;
    return EnumNames<Image::Type>("Image::Type", {{Simple, "Simple"}, {Filled, "Filled"}});
}

}  // namespace engine::ui
