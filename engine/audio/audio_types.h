#pragma once
// Registers the audio module's component ("AudioSource") and asset ("AudioMixer")
// types so content files can name them. Safe to call more than once.

namespace engine {

void RegisterAudioTypes();

}  // namespace engine
