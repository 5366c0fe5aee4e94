#pragma once
// The level controller: one per level scene, reached through Instance. It holds
// the level's references (interface, camera, companion, key, rooms), sets the
// level up on its first frame (key display, coin count, level number, music),
// answers the room queries of the characters and runs the two ends of a level.
// It changes no screen itself: the steps the interface, the shell and the
// joystick carry out are raised as OnLevelStep (see level_step.h), in order.
//
// Order: its creation step runs before any room's (rooms register in Rooms) and
// its first frame before the exit door's (the door reads `key`); RegisterWorldTypes
// gives it an early execution order for that.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/world/figure_roles.h"
#include "game/world/level_step.h"

namespace game {

class GameCamera;
class Key;
class LevelUI;
class Room;

class GameScript : public engine::Component {
  public:
    // The controller of the loaded level; empty between levels.
    static engine::Ref<GameScript> Instance;
    // Raised by WinGame and LoseGame when it has subscribers. It outlives the
    // level scene: subscribers remove themselves when called, disabled or destroyed.
    static engine::Event<> OnFinishGame;
    // The steps of the first frame and of the ends that others carry out, each
    // raised once, in the order of LevelStep (when it has subscribers).
    static engine::Event<LevelStep, const LevelInfo&> OnLevelStep;
    // A coin's and the key's flight have reached the display (when it has subscribers).
    static engine::Event<> OnCoinCounted;
    static engine::Event<> OnKeyTaken;

    engine::Ref<LevelUI> UI;  // the level's interface root; authored
    // The monster showcase's stage: the object that carries the showcase (the
    // characters take the component from it); authored, may be empty.
    engine::Ref<engine::GameObject> monsterRoom;
    engine::Ref<CompanionRole> zorelle;    // the companion; authored
    engine::Ref<GameCamera> gameCamera;    // the level camera; authored
    int ObtainCoin = 0;                    // coins collected; set by CalculateStars
    engine::Ref<Key> key;                  // found on the first frame; empty without a key
    bool IsPlaying = false;                // true from the first frame on
    std::vector<engine::Ref<Room>> Rooms;  // filled by the rooms, in creation order
    int AllCoinsInLevel = 0;               // active coins at the first frame

    // The room of Rooms nearest to `fromPos` (squared 3D distance to TargetPos,
    // ties to the earlier room); `ignoreRoom` (may be null) is never returned.
    // nullptr when no room qualifies.
    Room* GetClosestRoom(const engine::Vec3& fromPos, const Room* ignoreRoom) const;
    // A new list of the rooms without monsterIgnore, in Rooms order.
    std::vector<engine::Ref<Room>> GetRoomForPatrule() const;
    // Sets ObtainCoin and returns 1..3 stars from the share of coins collected;
    // logs "Coin progress <progress>" when the level has coins.
    int CalculateStars();
    // The stars a win with `coinsLeft` of `coinsInLevel` coins still lying
    // in the level gives, as CalculateStars counts them (1..3).
    static int StarsFor(int coinsLeft, int coinsInLevel);
    // The number of the level an object belongs to, from its scene's name
    // ("Level_3": 3), so a level asked for by name (not saved until won) shows
    // its own number; the saved level for a scene not named so.
    static int LevelNumberOf(const engine::GameObject& object);
    // The two ends of a level. Neither guards against a second call.
    void WinGame();
    void LoseGame();

    // The set-up steps of the first frame.
    void InitKey();
    void FindAllCoins();
    void PlayMusic();

    // Authoring action "Build level (Editor mode)": fills each empty reference
    // (UI, monsterRoom: the object of the first showcase, zorelle: the first
    // companion, gameCamera) with the first object of its kind in this
    // controller's scene (or its detached tree), inactive objects included;
    // set references stay.
    void BuildLevel();

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Start() override;

  private:
    // The steps both ends share; `win` picks the screen and the sound.
    void EndLevel(bool win);
    // Raises OnLevelStep with `step` and what is known of the level.
    void Raise(LevelStep step, bool win = false, int stars = 0) const;
};

}  // namespace game
