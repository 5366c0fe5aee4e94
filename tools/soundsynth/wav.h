#pragma once
// Writes buffers as 16-bit mono PCM WAV files at kRate.

#include <string>

#include "dsp.h"

namespace synth {

// Samples are clamped to [-1, 1] and rounded to 16 bits. Returns false, with
// `error` set, when the file cannot be written.
bool WriteWav(const std::string& path, const Buffer& samples, std::string& error);
// Bytes such a file takes.
size_t WavBytes(const Buffer& samples);

}  // namespace synth
