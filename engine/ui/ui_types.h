#pragma once
// Registers the interface components by name ("RectTransform", "Canvas",
// "Image", "RawImage", "Text", "Button", "ScrollRect", "HorizontalLayoutGroup",
// "RectMask2D") so scene files can create them and Instantiate can copy them.
// Safe to call more than once; the components' constructors call it too.

namespace engine::ui {

void RegisterUiTypes();

}  // namespace engine::ui
