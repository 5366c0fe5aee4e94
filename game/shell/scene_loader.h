#pragma once
// Chooses and loads the scene to play beside the shell: "Level_<n>" or an extra
// scene such as "Hub". Besides the shell exactly one such scene is loaded; a
// switch unloads the scene at position 1 and loads the next in the same step.

#include <optional>
#include <string>

#include "engine/core/scene.h"
#include "game/shell/level_result.h"

namespace game {

class SceneLoader {
  public:
    static constexpr const char* LevelPrefix = "Level_";

    // Subscribes SceneLoaded to the scene-loaded notification, then loads the first level.
    static void GameStart();
    static void LoadFirstLevel();
    // Stores `level_id` as the level to play, then loads "Level_<level_id>". The level
    // named by the first-scene override is played without being stored.
    static void LoadLevel(int level_id, bool init);
    // Unless `init`, starts unloading the scene at position 1; then loads `levelName`
    // additively. A scene that does not exist is reported and Level_1 is loaded instead.
    static void LoadLevel(const std::string& levelName, bool init);
    static void LoadExtraLevel(ExtraLevel extraLevel, bool init);
    // Makes the loaded scene active and hides the loading cover.
    static void SceneLoaded(engine::Scene* scene, engine::LoadSceneMode mode);

    // The first scene the shell loads instead of the saved level ("Level_3", "Hub");
    // empty for the saved level. Set by the command line.
    static void SetFirstSceneOverride(std::string name);
    // The level being played: the override's level while it is played unsaved, else the
    // saved level.
    static int LevelToPlay();
    // The override's level has been won: it becomes the saved level, so the normal flow
    // after a win counts on from it. Nothing happens when no level is played unsaved.
    static void KeepPlayedLevel();
};

}  // namespace game
