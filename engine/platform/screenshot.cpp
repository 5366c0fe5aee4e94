/*
 * Reads the rendered screen back from the graphics device and writes it as a PNG, stopping before
 * the read when no GL context is available.
 */
#include "engine/platform/screenshot.h"

#include "engine/core/log.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/image.h"

namespace engine {

bool SaveScreenshot(const std::string& path, std::string& error) {
    if (!GraphicsDevice::available()) {
        error = "Cannot save a screenshot to " + path + ": no GL context, nothing was rendered";
        Log::Error("{}", error);
        return false;
    }
    const Image img = GraphicsDevice::ReadScreen();
    // WritePng gets the caller's error string, so success is logged only after the write.
    if (!WritePng(path, img, error)) return false;
    Log::Info("Screenshot {}x{} written to {}", img.width, img.height, path);
    return true;
}

}  // namespace engine
