#include "game/shell/scene_loader.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "game/save/sdata.h"
#include "game/shell/load_screen.h"

namespace game {

using engine::Log;
using engine::SceneManager;

namespace {
std::string g_firstSceneOverride;
// The level asked for on the command line, played without touching the saved level.
std::optional<int> g_unsavedLevel;
}  // namespace

void SceneLoader::SetFirstSceneOverride(std::string name) {
    g_firstSceneOverride = std::move(name);
    g_unsavedLevel.reset();
}

int SceneLoader::LevelToPlay() {
    return g_unsavedLevel.value_or(SLS::Data().Level.Value());
}

void SceneLoader::KeepPlayedLevel() {
    if (!g_unsavedLevel) return;
    SLS::Data().Level.SetValue(*g_unsavedLevel);
    g_unsavedLevel.reset();
}

void SceneLoader::GameStart() {
    auto& loaded = SceneManager::sceneLoaded();
    loaded.Remove(&SceneLoader::SceneLoaded);
    loaded.Add(&SceneLoader::SceneLoaded);
    LoadFirstLevel();
}

void SceneLoader::LoadFirstLevel() {
    const std::string over = g_firstSceneOverride;
    if (over == ToString(ExtraLevel::Hub)) return LoadExtraLevel(ExtraLevel::Hub, true);
    if (over.rfind(LevelPrefix, 0) == 0) {
        try {
            const int level = std::stoi(over.substr(std::char_traits<char>::length(LevelPrefix)));
            if (SceneManager::Exists(over)) g_unsavedLevel = level;
            return LoadLevel(level, true);
        } catch (const std::exception&) {
            Log::Error("'{}' is not a level scene name", over);
        }
    }
    LoadLevel(SLS::Data().Level.Value(), true);
}

void SceneLoader::LoadLevel(int level_id, bool init) {
    if (g_unsavedLevel && *g_unsavedLevel == level_id)
        return LoadLevel(LevelPrefix + std::to_string(level_id), init);
    g_unsavedLevel.reset();
    SLS::Data().Level.SetValue(level_id);
    LoadLevel(LevelPrefix + std::to_string(level_id), init);
}

void SceneLoader::LoadLevel(const std::string& levelName, bool init) {
    // A slow-motion tutorial may have been left mid-way; every scene starts at normal speed.
    engine::Time::SetTimeScale(1.0f);
    std::string name = levelName;
    if (!SceneManager::Exists(name)) {
        // Never leave the player on a black screen with nothing loaded.
        Log::Error("Scene '{}' does not exist; loading Level_1", name);
        SLS::Data().Level.SetValue(1);
        name = std::string(LevelPrefix) + "1";
    }
    if (!init) SceneManager::UnloadSceneAsync(SceneManager::GetSceneAt(1));
    // The reason is logged by the load; the player is not to wait on the cover.
    if (!SceneManager::LoadScene(name, engine::LoadSceneMode::Additive)) {
        Log::Error("Scene '{}' cannot be loaded; the game ends", name);
        engine::Application::Quit(1);
    }
}

void SceneLoader::LoadExtraLevel(ExtraLevel extraLevel, bool init) {
    LoadLevel(ToString(extraLevel), init);
}

void SceneLoader::SceneLoaded(engine::Scene* scene, engine::LoadSceneMode) {
    SceneManager::SetActiveScene(scene);
    if (LoadScreen::Instance) LoadScreen::Instance->Hide();
}

}  // namespace game
