/*
 * Fills the shop's scrolling row from the game's skin list and keeps the row's length matched to
 * its viewport. Init mends the saved ownership list, logs it, builds the row and wires the close
 * button. GenElements copies the template once per skin, fills in the copy and records the count,
 * from which SizeRow works out the length. LateUpdate repeats SizeRow when the viewport's width
 * changes. Show and Hide only switch the panel and leave the built elements alone.
 */
#include "game/ui/market_ui.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "game/characters/skin_storage.h"
#include "game/save/sdata.h"
#include "game/ui/shop_element.h"

namespace game {

void MarketUI::Reflect(engine::Reflector& r) {
    r.Field("shopElement", shopElement);
    r.Field("ElementWidth", ElementWidth);
    r.Field("ScrollContent", ScrollContent);
    r.Field("Container", Container);
    r.Field("exit", exit);
    r.Field("shopElements", shopElements);
}

bool MarketUI::MendOwnershipList(int skinCount) {
    SList<int>& list = *SLS::Data().AvalibeSkin;
    if (list.Count() >= skinCount) return false;
    engine::Log::Warning("The saved skin list holds {} of {} skins; the missing ones are not owned",
                         list.Count(), skinCount);
    // Existing flags keep their values and places; a list of 3 flags for 5 skins gains two zeros
    // at the end. Save then stores the longer list, so the next call with the same count returns
    // false.
    list.ListData().resize(static_cast<size_t>(skinCount), 0);
    list.Save();
    return true;
}

namespace {
const SkinStorage* ShellSkins() {
    return SkinStorage::Game();
}
}  // namespace

void MarketUI::Init() {
    // The list is mended before it is logged, so the log already includes the added zeros.
    if (const SkinStorage* storage = ShellSkins())
        MendOwnershipList(static_cast<int>(storage->skinsData.size()));
    for (int owned : SLS::Data().AvalibeSkin->ListData())
        engine::Log::Info("{}", std::to_string(owned));
    GenElements();
    PrepareButtons();
}

void MarketUI::GenElements() {
    const SkinStorage* storage = ShellSkins();
    if (!storage) {
        engine::Log::Error("The shop finds no skin list (no shell, or the shell holds none)");
        return;
    }
    if (!shopElement || !ScrollContent) {
        engine::Log::Error("The shop '{}' has no {}; it shows no skins", name(),
                           !shopElement ? "element template" : "scroll content");
        return;
    }
    const int count = static_cast<int>(storage->skinsData.size());
    // Every element reads its own ownership flag: a short saved list would stop the row.
    MendOwnershipList(count);

    engine::GameObject* row = ScrollContent->gameObject();
    int i = 0;
    for (const SkinData& skin : storage->skinsData) {
        engine::GameObject* copy = engine::Instantiate(
            *shopElement->gameObject(), engine::Vec3(0, 0, 0), engine::Quat(1, 0, 0, 0), row);
        ShopElement* element = copy ? copy->GetComponent<ShopElement>() : nullptr;
        if (!element) {
            engine::Log::Error("The shop's element template carries no ShopElement");
            return;
        }
        copy->SetName("Skin_" + std::to_string(i));
        copy->SetActive(true);
        if (element->icon) element->icon->SetSprite(engine::ui::Sprite::Find(skin.Icon));
        element->LockText = skin.LockText;
        element->isAvalibe = skin.isAvalibe;
        element->Price = skin.Price;
        element->marketUI = this;
        // SkinID is the position in skinsData. All of these fields are filled in before Init, so
        // that the element starts with its skin's data and its link to the shop.
        element->SkinID = i;
        element->Init();
        shopElements.emplace_back(element);
        ++i;
    }
    // Set after the loop has finished: if a copy lacks its ShopElement, the count stays as it was,
    // and at -1 both SizeRow and LateUpdate do nothing.
    rowCount_ = count;
    SizeRow();
}

namespace {
// The width the content's anchors span inside its parent. [Units: interface units]
float AnchorSpan(const engine::ui::RectTransform& content) {
    // Anchors at 0 and 1 in a parent 1080 wide span 1080; anchors on the same x span 0.
    return content.parentRect().width * (content.anchorMax().x - content.anchorMin().x);
}
}  // namespace

void MarketUI::SizeRow() {
    if (!ScrollContent || rowCount_ < 0) return;
    // The elements' width is in the canvas's units, so the span is taken in
    // them too (not in pixels): the last skin then ends at the row's end.
    rowSpan_ = AnchorSpan(*ScrollContent);
    // A rectangle is as wide as its anchors' span plus its size delta, so the span is taken off
    // the wanted length. Five skins of 400 need 2000; with a span of 1080 the delta is 920. Few
    // skins give a negative delta, which makes the row narrower than the span.
    ScrollContent->SetSizeDelta({static_cast<float>(rowCount_) * ElementWidth - rowSpan_, 0});
}

void MarketUI::LateUpdate() {
    // An exact float comparison works here because rowSpan_ came from the same calculation: an
    // unchanged viewport gives the same number, and the size is not written again.
    if (ScrollContent && rowCount_ >= 0 && AnchorSpan(*ScrollContent) != rowSpan_) SizeRow();
}

void MarketUI::PrepareButtons() {
    if (!exit) return;
    engine::Ref<MarketUI> self(this);
    exit->onClick.RemoveAllListeners();
    exit->onClick.AddListener([self] {
        if (self) self->Hide();
    });
}

void MarketUI::UpdateAllElements() {
    // An element destroyed since the row was built leaves an empty reference, which is passed
    // over.
    for (auto& element : shopElements)
        if (element) element->UpdateElement();
}

void MarketUI::Show() {
    if (Container) Container->SetActive(true);
}

void MarketUI::Hide() {
    if (Container) Container->SetActive(false);
}

}  // namespace game
