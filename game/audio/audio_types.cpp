/*
 * Registers the sound player's two components and its sound list by name, after the engine's audio
 * types.
 */
#include "game/audio/audio_types.h"

#include "engine/audio/audio_types.h"
#include "engine/core/reflect.h"
#include "engine/serial/asset.h"
#include "game/audio/audio_source_object.h"
#include "game/audio/sound_manager.h"
#include "game/audio/sounds_storage.h"

namespace game {

void RegisterAudioTypes() {
    // The engine:: qualifier is needed: without it this function would call itself.
    engine::RegisterAudioTypes();
    engine::TypeRegistry::Register<SoundManager>("SoundManager");
    engine::TypeRegistry::Register<AudioSourceObject>("AudioSourceObject");
    engine::AssetRegistry::Register<SoundsStorage>("SoundsStorage");
}

}  // namespace game
