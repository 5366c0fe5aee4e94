#pragma once
// An 8-bit RGBA picture in CPU memory (screenshots, read-backs), and PNG output
// through stb_image_write.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Image {
    int width = 0;  // [Units: px]
    int height = 0;
    // Tightly packed RGBA, 4 bytes a pixel, rows from the top down (as files
    // store them).
    std::vector<uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    // Pixel at (x, y) with the origin at the bottom left, as screen positions
    // are; opaque black outside the image.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);  // same origin; outside is ignored
};

// Writes `image` as a PNG. False with `error` set when the image is empty or the
// file cannot be written.
bool WritePng(const std::string& path, const Image& image, std::string& error);

}  // namespace engine
