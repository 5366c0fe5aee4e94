// soundsynth: renders the game's sounds into WAV files.
//
//   soundsynth --out DIR [--seed N] [--only NAME,NAME...] [--list]
//
// The same seed gives byte-identical files; the committed content/sounds/ is
// rendered with the default seed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "sounds.h"
#include "wav.h"

namespace {

// Changing this changes the random streams, so the committed sounds would have to be rendered
// again to match.
constexpr uint64_t kDefaultSeed = 20240917;

// FNV-1a: each sound gets its own stream of random numbers from the seed.
uint64_t Hash(const char* s) {
    uint64_t h = 1469598103934665603ull;
    for (; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 1099511628211ull;
    return h;
}

int Usage() {
    std::fprintf(stderr, "usage: soundsynth --out DIR [--seed N] [--only NAME,...] [--list]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    uint64_t seed = kDefaultSeed;
    std::set<std::string> only;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last without its value fails the i + 1 test and falls through to Usage.
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            seed = std::strtoull(argv[++i], &end, 10);
            // Parsing stops at the first character that is no digit, so "12x" is refused instead
            // of running with seed 12.
            if (!end || *end) return Usage();
        } else if (a == "--only" && i + 1 < argc) {
            std::stringstream names(argv[++i]);
            for (std::string n; std::getline(names, n, ',');) only.insert(n);
        } else if (a == "--list") {
            list = true;
        } else {
            return Usage();
        }
    }
    // Listing comes before the check for --out, so it needs no folder and writes nothing.
    if (list) {
        for (const auto& r : synth::AllSounds()) std::printf("%s\n", r.name);
        return 0;
    }
    if (out.empty()) return Usage();
    // Every requested name is checked before the folder is created, so a misspelt one ends the run
    // with no file written. Bad arguments return 2, file errors 1.
    for (const std::string& n : only) {
        bool known = false;
        for (const auto& r : synth::AllSounds()) known |= n == r.name;
        if (!known) {
            std::fprintf(stderr, "soundsynth: no sound is named '%s'\n", n.c_str());
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "soundsynth: %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    size_t totalBytes = 0;
    double totalSeconds = 0;
    for (const auto& r : synth::AllSounds()) {
        if (!only.empty() && !only.count(r.name)) continue;
        // The generator depends only on the seed and the sound's own name. Rendering a subset with
        // --only, or reordering the table, therefore leaves the random stream of each sound
        // unchanged.
        synth::Rng rng(seed ^ Hash(r.name));
        const synth::Buffer b = r.render(rng);
        const std::string path =
            (std::filesystem::path(out) / (std::string(r.name) + ".wav")).string();
        std::string error;
        // The first failed write ends the run; files written before it stay in the folder.
        if (!synth::WriteWav(path, b, error)) {
            std::fprintf(stderr, "soundsynth: %s\n", error.c_str());
            return 1;
        }
        const double seconds = static_cast<double>(b.size()) / synth::kRate;
        std::printf("%-18s %7.3f s %9zu bytes\n", r.name, seconds, synth::WavBytes(b));
        totalBytes += synth::WavBytes(b);
        totalSeconds += seconds;
    }
    std::printf("%-18s %7.3f s %9zu bytes\n", "total", totalSeconds, totalBytes);
    return 0;
}
