#pragma once
// The hub's skin shop: a horizontal scrolling row with one ShopElement per
// skin of the game's skin list (SkinStorage::Game, the shell's), built once
// by Init on the hub's first frame, and a close button that hides the panel.
//
// The row's content rectangle gets the size delta (skins x ElementWidth - the
// width its anchors span, 0), both in the canvas's interface units: with the
// content stretched over its viewport, the row is as long as its elements and
// the last skin ends at the row's end whatever the canvas's scale (on a canvas
// of one unit a pixel, with a viewport as wide as the screen, that span is the
// screen's width in pixels). The size follows the viewport when the screen
// changes size. Where the elements sit inside the row is the content's layout
// (a HorizontalLayoutGroup).
//
// A saved ownership list shorter than the skin list (an older or damaged
// save) is grown with zeros up to the skin count, and saved, before the row
// reads it.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine::ui {
class Button;
class RectTransform;
}  // namespace engine::ui

namespace game {

class ShopElement;

class MarketUI : public engine::Component {
  public:
    engine::Ref<ShopElement> shopElement;  // the element copied once per skin; authored
    float ElementWidth = 400;              // [Units: interface units] [Limit: > 0] one element
    engine::Ref<engine::ui::RectTransform> ScrollContent;  // the row's content; authored
    engine::Ref<engine::GameObject> Container;             // the panel, shown and hidden as a whole
    engine::Ref<engine::ui::Button> exit;                  // closes the panel; may be empty
    std::vector<engine::Ref<ShopElement>> shopElements;    // made by GenElements, in skin order

    // Logs the saved ownership list (one line per element), mends a short one,
    // builds the row and wires the close button.
    void Init();
    // One element per skin under ScrollContent, then the content's size delta.
    // Without a shell, a skin list, a template or a content rectangle nothing
    // is built (an error line says which is missing).
    void GenElements();
    // The close button hides the panel (the listeners added before are removed).
    void PrepareButtons();
    // UpdateElement on every element, in creation order.
    void UpdateAllElements();
    void Show();  // activates Container
    void Hide();  // deactivates Container

    // Grows SLS AvalibeSkin with zeros up to `skinCount` elements and saves it;
    // a list that is long enough is left as it is. Returns whether it grew.
    static bool MendOwnershipList(int skinCount);

    void Reflect(engine::Reflector& r) override;
    void LateUpdate() override;  // keeps the row's length when the viewport resizes

  private:
    // Sets the content's size delta for the built row.
    void SizeRow();

    int rowCount_ = -1;   // skins in the built row; -1 before GenElements
    float rowSpan_ = -1;  // the anchors' span the size was set for [Units: interface units]
};

}  // namespace game
