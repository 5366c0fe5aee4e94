#pragma once
// The game's sounds, each a recipe that renders one mono buffer at kRate from a
// random source seeded for that sound alone (so changing one recipe leaves the
// others' files as they were).

#include <string>
#include <vector>

#include "dsp.h"

namespace synth {

struct SoundRecipe {
    const char* name;  // file name without ".wav"
    Buffer (*render)(Rng& rng);
};

// Every sound, in the order they are written.
const std::vector<SoundRecipe>& AllSounds();

}  // namespace synth
