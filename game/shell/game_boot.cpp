/*
 * Brings the game up in dependency order and takes it down again. StartGame checks the content
 * folder, registers the component types, attaches the store and the analytics services, and only
 * then loads a scene. Those back ends live in one session object, while PlayerPrefs and
 * AnalyticsServices are handed plain pointers to them. FinishGame therefore flushes and detaches
 * them before the session is emptied, and it copes with a start that failed halfway.
 */
#include "game/shell/game_boot.h"

#include <filesystem>
#include <memory>

#include "engine/anim/anim_types.h"
#include "engine/audio/audio_types.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/nav/nav_types.h"
#include "engine/particles/particle_types.h"
#include "engine/physics/physics.h"
#include "engine/render/render_types.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"
#include "engine/store/player_prefs.h"
#include "engine/store/sqlite_preference_store.h"
#include "engine/ui/ui_types.h"
#include "game/analytics/analytics_services.h"
#include "game/audio/audio_types.h"
#include "game/camera/camera_types.h"
#include "game/characters/character_types.h"
#include "game/effects/effects_types.h"
#include "game/fog/fog_types.h"
#include "game/save/save_action.h"
#include "game/shell/hub_script.h"
#include "game/shell/load_screen.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/shell/scene_loader.h"
#include "game/ui/ui_types.h"
#include "game/world/world_types.h"

namespace game {

namespace {
// Owns the back ends for one run. Each pointer is null until StartGame reaches it, so code using
// the session tests it first.
struct Session {
    std::unique_ptr<engine::SqlitePreferenceStore> store;
    std::unique_ptr<FileEventReportService> report;
    std::unique_ptr<FileAppEventService> app;
};
Session g_session;

// True for scenes that run under the shell: no name at all, the hub, or a name that begins with
// the level prefix. rfind with position 0 matches only at the very start of the name.
bool IsShellScene(const std::string& name) {
    return name.empty() || name == ToString(ExtraLevel::Hub) ||
           name.rfind(SceneLoader::LevelPrefix, 0) == 0;
}
}  // namespace

void RegisterShellTypes() {
    using engine::TypeRegistry;
    TypeRegistry::Register<MainScript>("MainScript");
    TypeRegistry::Register<MainUI>("MainUI");
    TypeRegistry::Register<LoadScreen>("LoadScreen");
    TypeRegistry::Register<HubScript>("HubScript");
}

void RegisterGameTypes() {
    // The engine's own components first: scenes name them too.
    engine::Physics::RegisterTypes();
    engine::RegisterNavTypes();
    engine::RegisterRenderTypes();
    engine::RegisterAnimationTypes();
    engine::RegisterParticleTypes();
    engine::RegisterAudioTypes();
    engine::ui::RegisterUiTypes();
    // Then each folder of the game registers its own, top to bottom.
    RegisterShellTypes();
    RegisterUITypes();
    RegisterCharacterTypes();
    RegisterWorldTypes();
    RegisterCameraTypes();
    RegisterFogTypes();
    RegisterEffectsTypes();
    game::RegisterAudioTypes();
}

bool StartGame(const engine::AppArgs& args, std::string& error) {
    namespace fs = std::filesystem;
    if (!args.contentDir.empty()) engine::Content::SetRoot(args.contentDir);
    if (!fs::is_directory(engine::Content::root())) {
        error = "the content folder '" + engine::Content::root() + "' does not exist";
        return false;
    }
    // Has to come before the scene loads below, since scenes name their components by these
    // registered types.
    RegisterGameTypes();

    g_session.store = std::make_unique<engine::SqlitePreferenceStore>(
        (fs::path(args.dataDir) / "prefs.db").string());
    // The session keeps ownership; the store must stay alive until FinishGame sets this pointer
    // back to null.
    engine::PlayerPrefs::SetStore(g_session.store.get());
    g_session.report = std::make_unique<FileEventReportService>(args.dataDir);
    g_session.app = std::make_unique<FileAppEventService>(args.dataDir);
    AnalyticsServices::Set(g_session.report.get(), g_session.app.get());

    engine::serial::InstallContentScenes();

    if (!IsShellScene(args.scene)) {
        // A test bench runs on its own, without the shell's level flow.
        auto result = engine::SceneManager::LoadScene(args.scene);
        if (!result) error = result.error;
        return static_cast<bool>(result);
    }
    // Checked here because the name is only noted for later: the scene loaded below is the shell,
    // so a wrong name would not show up in its result. An empty name skips the check.
    if (!args.scene.empty() && !engine::SceneManager::Exists(args.scene)) {
        error = "scene '" + args.scene + "' was not found";
        return false;
    }
    SceneLoader::SetFirstSceneOverride(args.scene);
    auto shell = engine::SceneManager::LoadScene("Shell");
    if (!shell) {
        error = shell.error;
        return false;
    }
    return true;
}

const std::string& SaveOpenNote() {
    // Static, so the returned reference stays valid when there is no store to ask.
    static const std::string none;
    return g_session.store ? g_session.store->OpenNote() : none;
}

void FinishGame() {
    // Rolls back a level end that is still open. This goes through PlayerPrefs, so it must run
    // while the store is still attached.
    SaveAction::Abandon();
    // A failed last attempt is only logged; shutdown carries on.
    if (g_session.store && !g_session.store->Retry())
        engine::Log::Error("Progress could not be saved before exit ({})",
                           g_session.store->Problem());
    if (g_session.report) g_session.report->SendBufferedEvents();
    if (g_session.app) g_session.app->Flush();
    // Both global pointers are cleared before the session below destroys the objects they point
    // to.
    AnalyticsServices::Set(nullptr, nullptr);
    engine::PlayerPrefs::SetStore(nullptr);
    g_session = Session{};
}

}  // namespace game
