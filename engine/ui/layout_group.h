#pragma once
// A horizontal layout group: places the active children of its object (those
// with a RectTransform) side by side from the left, inside the padding, with
// a gap between them. Each child keeps its own width; its height is kept, or
// stretched to the group's inner height with childControlHeight. Children are
// anchored at the group's top left and aligned vertically by childAlignment.
// The arrangement is redone by the interface pass every frame (and by
// Arrange), so adding an element to a row needs no further call.

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine::ui {

class RectTransform;

enum class VerticalAlignment { Top, Middle, Bottom };
constexpr auto EnumNamesOf(VerticalAlignment) {
    using enum VerticalAlignment;
    return EnumNames<VerticalAlignment>("VerticalAlignment",
                                        {{Top, "Top"}, {Middle, "Middle"}, {Bottom, "Bottom"}});
}
using engine::ToString;

struct LayoutPadding {
    float left = 0, right = 0, top = 0, bottom = 0;  // [Units: interface units]
};

class HorizontalLayoutGroup : public Component {
  public:
    HorizontalLayoutGroup();
    ~HorizontalLayoutGroup() override;

    LayoutPadding padding() const { return padding_; }
    void SetPadding(const LayoutPadding& p) { padding_ = p; }
    float spacing() const { return spacing_; }  // [Units: interface units]
    void SetSpacing(float s) { spacing_ = s; }
    VerticalAlignment childAlignment() const { return alignment_; }
    void SetChildAlignment(VerticalAlignment a) { alignment_ = a; }
    bool childControlHeight() const { return controlHeight_; }
    void SetChildControlHeight(bool on) { controlHeight_ = on; }

    // Positions the children now. Returns the width they take, padding included.
    float Arrange();
    // The width the children take with the padding (without arranging them).
    float preferredWidth() const;

    void Reflect(Reflector& r) override;

  private:
    LayoutPadding padding_;
    float spacing_ = 0;
    VerticalAlignment alignment_ = VerticalAlignment::Top;
    bool controlHeight_ = false;
};

}  // namespace engine::ui
