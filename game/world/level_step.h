#pragma once
// The steps of a level's first frame and of its end that the pieces above the
// world carry out: the HUD, the shell's screens and hint, the joystick. The
// level controller raises GameScript::OnLevelStep once per step, in the order
// of this list, between the steps it does itself; each subscriber acts on the
// steps that are its own, so the order of effects stays the controller's.
//
//   first frame: (sounds stopped) InputShown, KeyShown, CoinsShown, LevelShown (music)
//   end:         HintEnded, CoinsHidden, (fog off, OnFinishGame) InputStopped,
//                ScreenShown, StarsGiven (a win only), MiniMapHidden
//                (player stopped, sounds)

namespace game {

enum class LevelStep {
    InputShown,     // the joystick's object is switched on
    KeyShown,       // the key display: not yet found (hasKey), or hidden (no key)
    CoinsShown,     // the coin display: 0 of `coins` (hidden when the level has none)
    LevelShown,     // the level number `level` on the shell's panel
    HintEnded,      // the hold-to-move hint ends
    CoinsHidden,    // the coin icon and count are hidden
    InputStopped,   // the joystick is disabled and its object switched off
    ScreenShown,    // the win (`win`) or lose screen is shown
    StarsGiven,     // a win's `stars` go to the win screen, which starts the reward
    MiniMapHidden,  // the mini-map's object is switched off
};

// What the controller knows at a step; fields not yet known keep their defaults.
struct LevelInfo {
    bool hasKey = false;
    int coins = 0;  // coins in the level at its first frame
    int level = 0;  // the saved level number
    bool win = false;
    int stars = 0;  // 1..3 from StarsGiven on
};

}  // namespace game
