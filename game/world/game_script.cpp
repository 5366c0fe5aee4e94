#include "game/world/game_script.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "game/audio/sound_manager.h"
#include "game/camera/game_camera.h"
#include "game/fog/fog_of_war_manager.h"
#include "game/save/sdata.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/ui/game_panel_ui.h"
#include "game/ui/game_ui.h"
#include "game/ui/hold_to_move.h"
#include "game/ui/joystick.h"
#include "game/ui/lose_ui.h"
#include "game/ui/mini_map_ui.h"
#include "game/ui/other_items_ui.h"
#include "game/ui/win_ui.h"
#include "game/world/coin.h"
#include "game/world/key.h"
#include "game/world/labyrinth.h"
#include "game/world/room.h"
#include "game/world/world_scene.h"

namespace game {

engine::Ref<GameScript> GameScript::Instance;
engine::Event<> GameScript::OnFinishGame;

namespace {
// The shell's screens, whether its interface root names them by object or by
// component.
template <class T>
T* Screen(const engine::Ref<engine::GameObject>& object) {
    return object ? object->GetComponent<T>() : nullptr;
}
template <class T>
T* Screen(const engine::Ref<T>& component) {
    return component.Get();
}

MainUI* ShellUI() {
    MainScript* shell = MainScript::Instance.Get();
    return shell ? shell->UI.Get() : nullptr;
}
}  // namespace

Room* GameScript::GetClosestRoom(const engine::Vec3& fromPos, const Room* ignoreRoom) const {
    return ClosestRoom(Rooms, fromPos, ignoreRoom);
}

std::vector<engine::Ref<Room>> GameScript::GetRoomForPatrule() const {
    std::vector<engine::Ref<Room>> out;
    for (const auto& ref : Rooms)
        if (Room* room = ref.Get(); room && !room->monsterIgnore) out.push_back(ref);
    return out;
}

int GameScript::CalculateStars() {
    const int left = static_cast<int>(FindInScene<Coin>(*this).size());
    ObtainCoin = AllCoinsInLevel - left;
    if (AllCoinsInLevel == 0) return 3;
    // 32-bit arithmetic on purpose: 10 coins with 4 taken sits just below 0.4.
    const float share = static_cast<float>(left) / static_cast<float>(AllCoinsInLevel);
    const float progress = 1.0f - share;
    engine::Log::Info("Coin progress {}", progress);
    if (progress < 0.4f) return 1;
    if (progress < 0.7f) return 2;
    return 3;
}

void GameScript::WinGame() {
    EndLevel(true);
}
void GameScript::LoseGame() {
    EndLevel(false);
}

void GameScript::EndLevel(bool win) {
    MainUI* shellUI = ShellUI();
    if (HoldToMove* hint = shellUI ? shellUI->holdToMove.Get() : nullptr) hint->EndTutor();
    OtherItemsUI* items = UI ? UI->otherItemsUI.Get() : nullptr;
    if (items) items->HideObtainCoin();
    if (FogOfWarManager* fog = FogOfWarManager::INSTANCE.Get()) fog->gameObject()->SetActive(false);
    if (OnFinishGame.HasSubscribers()) OnFinishGame.Invoke();
    if (Joystick* stick = Joystick::Instance.Get()) {
        stick->SetEnabled(false);
        stick->gameObject()->SetActive(false);
    }
    if (win) {
        WinUI* screen = shellUI ? Screen<WinUI>(shellUI->winUI) : nullptr;
        if (screen) screen->Show();
        const int stars = CalculateStars();
        if (screen) screen->GiveStars(stars);
    } else if (LoseUI* screen = shellUI ? Screen<LoseUI>(shellUI->loseUI) : nullptr) {
        screen->Show();
    }
    if (MiniMapUI* map = UI ? UI->miniMapUI.Get() : nullptr)
        if (engine::GameObject* frame = map->Container.Get()) frame->SetActive(false);
    if (PlayerRole* player = PlayerRole::Current.Get()) player->FinishGame();
    SoundManager::RaiseStopAll();
    SoundManager::RaisePlayOnce(win ? SoundType::Win : SoundType::Lose);
}

void GameScript::InitKey() {
    key = engine::Ref<Key>(FindFirstInScene<Key>(*this));
    OtherItemsUI* items = UI ? UI->otherItemsUI.Get() : nullptr;
    if (!items) return;
    if (key)
        items->SetAvalibeKey(false);
    else
        items->HideKeyUI();
}

void GameScript::FindAllCoins() {
    AllCoinsInLevel = static_cast<int>(FindInScene<Coin>(*this).size());
    if (OtherItemsUI* items = UI ? UI->otherItemsUI.Get() : nullptr)
        items->SetCoins(AllCoinsInLevel, 0);
}

void GameScript::PlayMusic() {
    // 0..9: four in ten levels get the first melody.
    const int roll = engine::Random::Range(0, 10);
    const SoundType melody = roll >= 6 ? SoundType::MainMelody : SoundType::MainMelody2;
    SoundManager::RaisePlayContinuous(melody, [] { return true; });
}

void GameScript::BuildLevel() {
    if (!UI) UI = engine::Ref<GameUI>(FindFirstInScene<GameUI>(*this, true));
    if (!zorelle)
        zorelle = engine::Ref<CompanionRole>(FindFirstInScene<CompanionRole>(*this, true));
    if (!gameCamera)
        gameCamera = engine::Ref<GameCamera>(FindFirstInScene<GameCamera>(*this, true));
}

void GameScript::Reflect(engine::Reflector& r) {
    r.Field("UI", UI);
    r.Field("monsterRoom", monsterRoom);
    r.Field("zorelle", zorelle);
    r.Field("gameCamera", gameCamera);
    r.Field("ObtainCoin", ObtainCoin);
    r.Field("IsPlaying", IsPlaying);
    r.Field("AllCoinsInLevel", AllCoinsInLevel);
}

void GameScript::Awake() {
    Instance = engine::Ref<GameScript>(this);
}

void GameScript::Start() {
    IsPlaying = true;
    SoundManager::RaiseStopAll();
    if (Joystick* stick = Joystick::Instance.Get()) stick->gameObject()->SetActive(true);
    InitKey();
    FindAllCoins();
    if (MainUI* shellUI = ShellUI())
        if (GamePanelUI* panel = Screen<GamePanelUI>(shellUI->gamePanelUI))
            panel->SetSetLevelText(SLS::Data().Level.Value());
    PlayMusic();
}

}  // namespace game
