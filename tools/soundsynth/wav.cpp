/*
 * Builds the whole file in memory, a 44-byte header followed by two bytes per sample, then writes
 * it in one call; the header's sizes come from the sample count, so nothing is patched afterwards.
 */
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace synth {

namespace {

// Appends the low byte first whatever the host's byte order: 0x0102 with two bytes gives 0x02,
// 0x01.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

size_t WavBytes(const Buffer& samples) {
    return 44 + samples.size() * 2;
}

bool WriteWav(const std::string& path, const Buffer& samples, std::string& error) {
    const auto data = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(WavBytes(samples));
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // Leaves out the tag and this field: 44 + data - 8.
    Put(out, 36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    Put(out, 16, 4);
    Put(out, 1, 2);  // PCM
    Put(out, 1, 2);  // mono
    Put(out, kRate, 4);
    Put(out, kRate * 2, 4);
    Put(out, 2, 2);
    Put(out, 16, 2);
    tag("data");
    Put(out, data, 4);
    for (double v : samples) {
        // Clamping before scaling keeps the result within -32767 to 32767.
        const auto s = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
        Put(out, static_cast<uint16_t>(s), 2);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = path + ": cannot be written";
        return false;
    }
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        error = path + ": write failed";
        return false;
    }
    return true;
}

}  // namespace synth
