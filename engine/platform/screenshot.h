#pragma once
// Writes what the screen shows (the window's back buffer, or the offscreen
// context's screen in headless runs) to a PNG file. Call it after the frame has
// been rendered and before Window::Present, which leaves the back buffer
// undefined.

#include <string>

namespace engine {

// Saves the current screen as an RGBA PNG. Returns false with `error` set (and
// logged) when no GL context is attached or the file cannot be written.
bool SaveScreenshot(const std::string& path, std::string& error);

}  // namespace engine
