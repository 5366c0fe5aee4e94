/*
 * Registers the audio source as a component type and the mixer as an asset type, each by name.
 */
#include "engine/audio/audio_types.h"

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/reflect.h"
#include "engine/serial/asset.h"

namespace engine {

void RegisterAudioTypes() {
    TypeRegistry::Register<AudioSource>("AudioSource");
    AssetRegistry::Register<AudioMixer>("AudioMixer");
}

}  // namespace engine
