/*
 * Enters the interface's component types in the TypeRegistry, once per process, however often it
 * is called.
 */
#include "engine/ui/ui_types.h"

#include "engine/core/reflect.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/portrait_rect.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace engine::ui {

void RegisterUiTypes() {
    static bool done = false;
    if (done) return;
    // Set before registering, so if a registration were to construct a component, whose
    // constructor calls back here, the nested call returns at once.
    done = true;
    // Scene files refer to these strings, so renaming a class must not change its string.
    TypeRegistry::Register<RectTransform>("RectTransform");
    TypeRegistry::Register<Canvas>("Canvas");
    TypeRegistry::Register<Image>("Image");
    TypeRegistry::Register<RawImage>("RawImage");
    TypeRegistry::Register<Text>("Text");
    TypeRegistry::Register<Button>("Button");
    TypeRegistry::Register<ScrollRect>("ScrollRect");
    TypeRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    TypeRegistry::Register<RectMask2D>("RectMask2D");
    TypeRegistry::Register<PortraitRect>("PortraitRect");
}

}  // namespace engine::ui
