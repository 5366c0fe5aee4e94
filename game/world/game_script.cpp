/*
 * Runs one level from its start to its end and announces each stage through OnLevelStep, so the
 * world needs no knowledge of who displays it. Awake publishes the instance; Start then finds the
 * key and counts the coins, which later announcements and the star count rely on. Winning and
 * losing share EndLevel, which fixes the order of the closing steps.
 */
#include "game/world/game_script.h"

#include <charconv>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/audio/sound_manager.h"
#include "game/camera/game_camera.h"
#include "game/fog/fog_of_war_manager.h"
#include "game/save/sdata.h"
#include "game/world/coin.h"
#include "game/world/key.h"
#include "game/world/labyrinth.h"
#include "game/world/level_ui.h"
#include "game/world/room.h"
#include "game/world/world_scene.h"

namespace game {

engine::Ref<GameScript> GameScript::Instance;
engine::Event<> GameScript::OnFinishGame;

engine::Event<LevelStep, const LevelInfo&> GameScript::OnLevelStep;
engine::Event<> GameScript::OnCoinCounted;
engine::Event<> GameScript::OnKeyTaken;

// Reads the state afresh for each step, so a step carries only what is known by then: Start raises
// InputShown before the key and the coins have been looked up.
void GameScript::Raise(LevelStep step, bool win, int stars) const {
    if (!OnLevelStep.HasSubscribers()) return;
    LevelInfo info;
    info.hasKey = static_cast<bool>(key);
    info.coins = AllCoinsInLevel;
    info.level = LevelNumberOf(*gameObject());
    info.win = win;
    info.stars = stars;
    OnLevelStep.Invoke(step, info);
}

Room* GameScript::GetClosestRoom(const engine::Vec3& fromPos, const Room* ignoreRoom) const {
    return ClosestRoom(Rooms, fromPos, ignoreRoom);
}

std::vector<engine::Ref<Room>> GameScript::GetRoomForPatrule() const {
    std::vector<engine::Ref<Room>> out;
    for (const auto& ref : Rooms)
        if (Room* room = ref.Get(); room && !room->monsterIgnore) out.push_back(ref);
    return out;
}

// The scene's name wins over the saved level, but only when a whole number follows the prefix:
// "Level_12" gives 12, while "Level_12b", "Level_" and "Level_-3" fall back to the saved value.
int GameScript::LevelNumberOf(const engine::GameObject& object) {
    constexpr std::string_view kPrefix = "Level_";
    if (const engine::Scene* scene = object.scene()) {
        const std::string_view name = scene->name();
        int level = 0;
        if (name.substr(0, kPrefix.size()) == kPrefix) {
            const char* end = name.data() + name.size();
            const auto [at, ec] = std::from_chars(name.data() + kPrefix.size(), end, level);
            if (ec == std::errc() && at == end && level >= 0) return level;
        }
    }
    return SLS::Data().Level.Value();
}

// With 10 coins, taking up to 4 gives one star, 5 or 6 give two, and 7 or more give three. A level
// without coins gives three and avoids the division by zero.
int GameScript::StarsFor(int coinsLeft, int coinsInLevel) {
    if (coinsInLevel <= 0) return 3;
    // 32-bit arithmetic on purpose: 10 coins with 4 taken sits just below 0.4.
    const float share = static_cast<float>(coinsLeft) / static_cast<float>(coinsInLevel);
    const float progress = 1.0f - share;
    if (progress < 0.4f) return 1;
    if (progress < 0.7f) return 2;
    return 3;
}

// Counts the coins still in the scene, so one in flight to the icon counts as left. ObtainCoin is
// set on the way; as this call is an argument of Raise, it is up to date before any StarsGiven
// subscriber runs.
int GameScript::CalculateStars() {
    const int left = static_cast<int>(FindInScene<Coin>(*this).size());
    ObtainCoin = AllCoinsInLevel - left;
    if (AllCoinsInLevel == 0) return 3;
    engine::Log::Info("Coin progress {}",
                      1.0f - static_cast<float>(left) / static_cast<float>(AllCoinsInLevel));
    return StarsFor(left, AllCoinsInLevel);
}

void GameScript::WinGame() {
    EndLevel(true);
}
void GameScript::LoseGame() {
    EndLevel(false);
}

void GameScript::EndLevel(bool win) {
    Raise(LevelStep::HintEnded, win);
    Raise(LevelStep::CoinsHidden, win);
    // The level's own manager, not the static instance: the instance keeps the
    // first manager that woke, which may be one of another scene.
    if (FogOfWarManager* fog = FindFirstInScene<FogOfWarManager>(*this))
        fog->gameObject()->SetActive(false);
    if (OnFinishGame.HasSubscribers()) OnFinishGame.Invoke();
    Raise(LevelStep::InputStopped, win);
    Raise(LevelStep::ScreenShown, win);
    // The stars count the coins left once the screen is up: its reward reads ObtainCoin.
    if (win) Raise(LevelStep::StarsGiven, win, CalculateStars());
    Raise(LevelStep::MiniMapHidden, win);
    if (PlayerRole* player = PlayerRole::Current.Get()) player->FinishGame();
    // Silence comes first; the other way round it would cut off the win or lose sound.
    SoundManager::RaiseStopAll();
    SoundManager::RaisePlayOnce(win ? SoundType::Win : SoundType::Lose);
}

// A level may have no key: the reference is then empty and KeyShown still goes out, with hasKey
// false.
void GameScript::InitKey() {
    key = engine::Ref<Key>(FindFirstInScene<Key>(*this));
    Raise(LevelStep::KeyShown);
}

// This count is the total the stars are measured against, so it must be taken before the player
// can collect anything.
void GameScript::FindAllCoins() {
    AllCoinsInLevel = static_cast<int>(FindInScene<Coin>(*this).size());
    Raise(LevelStep::CoinsShown);
}

void GameScript::PlayMusic() {
    // 0..9: four in ten levels get the first melody.
    const int roll = engine::Random::Range(0, 10);
    const SoundType melody = roll >= 6 ? SoundType::MainMelody : SoundType::MainMelody2;
    SoundManager::RaisePlayContinuous(melody, [] { return true; });
}

// Fills only the references that are still empty, so those set in the scene are kept.
void GameScript::BuildLevel() {
    if (!UI) UI = engine::Ref<LevelUI>(FindFirstInScene<LevelUI>(*this, true));
    if (!monsterRoom)
        if (ShowcaseRole* showcase = FindFirstInScene<ShowcaseRole>(*this, true))
            monsterRoom = engine::Ref<engine::GameObject>(showcase->gameObject());
    if (!zorelle)
        zorelle = engine::Ref<CompanionRole>(FindFirstInScene<CompanionRole>(*this, true));
    if (!gameCamera)
        gameCamera = engine::Ref<GameCamera>(FindFirstInScene<GameCamera>(*this, true));
}

// The key is not registered, since InitKey finds it at each start; an authored AllCoinsInLevel is
// overwritten there too, by FindAllCoins.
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
    // Done in Awake because other components, such as FinishDoor, read Instance in their own
    // Start.
    Instance = engine::Ref<GameScript>(this);
}

// Old sounds stop before PlayMusic, or the new melody would stop with them. LevelShown follows
// both lookups, so its info holds the key and the coin total.
void GameScript::Start() {
    IsPlaying = true;
    SoundManager::RaiseStopAll();
    Raise(LevelStep::InputShown);
    InitKey();
    FindAllCoins();
    Raise(LevelStep::LevelShown);
    PlayMusic();
}

}  // namespace game
