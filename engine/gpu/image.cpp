#include "engine/gpu/image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"

// Static linkage keeps stb's symbols private to this file, so another module
// may use stb_image_write too without clashing definitions.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

namespace {
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

Color Image::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 1};
    const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

void Image::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    rgba[i] = ToByte(c.r);
    rgba[i + 1] = ToByte(c.g);
    rgba[i + 2] = ToByte(c.b);
    rgba[i + 3] = ToByte(c.a);
}

bool WritePng(const std::string& path, const Image& image, std::string& error) {
    if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
        error = "cannot write an empty image to " + path;
        Log::Error("{}", error);
        return false;
    }
    // Encoded in memory and written here, so that a short write (a full disk)
    // or a failed close fails the call: stb's own file writer ignores both.
    int size = 0;
    unsigned char* png = stbi_write_png_to_mem(image.rgba.data(), image.width * 4, image.width,
                                               image.height, 4, &size);
    std::FILE* f = png ? std::fopen(path.c_str(), "wb") : nullptr;
    bool ok = f && std::fwrite(png, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
    if (f && std::fclose(f) != 0) ok = false;
    STBIW_FREE(png);
    if (!ok) {
        error = "cannot write the PNG file " + path;
        Log::Error("{}", error);
        return false;
    }
    return true;
}

}  // namespace engine
