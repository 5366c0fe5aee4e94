#pragma once
// Readies the game the way the app does before its shell loads, for tests and
// benchmarks that play a committed level: the game's types, `store` as the
// preference store with a fresh saved record, the content's scenes, and `level`
// to be loaded by the shell in place of the saved level. The caller then makes
// its Runtime and loads "Shell".

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/serial/scene_file.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/shell/scene_loader.h"

namespace harness {

inline void PrepareCommittedLevel(engine::MemoryPreferenceStore& store, const std::string& level) {
    engine::Log::SetStderr(false);
    game::RegisterGameTypes();
    engine::PlayerPrefs::SetStore(&store);
    game::SLS::ResetForTests();
    engine::SceneManager::ClearSources();
    engine::serial::InstallContentScenes();
    game::SceneLoader::SetFirstSceneOverride(level);
}

}  // namespace harness
