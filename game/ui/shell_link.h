#pragma once
// The screens' side of the shell. The screens never name the shell: they raise
// what the player asked for, and the shell, which subscribes when it is created,
// carries it out; what the screens read of the shell scene (its coin and level
// panel, its win screen) the shell hands over, to be read when needed.

#include <functional>

#include "engine/core/event.h"

namespace game {

class GamePanelUI;
class WinUI;

struct ShellLink {
    // ---- what the player asked for ----
    static inline engine::Event<> OnNextLevel;   // the win screen's next button: the level is won
    static inline engine::Event<> OnRetryLevel;  // the lose screen's button: the level is lost
    static inline engine::Event<> OnOpenHub;     // a shop button: the hub behind the fade
    static inline engine::Event<> OnExitHub;     // the hub's exit: back to the saved level
    static inline engine::Event<int>
        OnSkinChosen;  // a skin ID chosen in the shop: the hub dresses its player

    // Raises `e` when it has subscribers; false (nobody to ask) otherwise.
    template <class... A>
    static bool Raise(engine::Event<A...>& e, A... args) {
        if (!e.HasSubscribers()) return false;
        e.Invoke(args...);
        return true;
    }

    // ---- what the shell hands the screens ----
    static void SetPanel(std::function<GamePanelUI*()> panel) { panel_ = std::move(panel); }
    static void SetWinScreen(std::function<WinUI*()> screen) { win_ = std::move(screen); }
    // The shell's coin and level panel; null without a shell or panel.
    static GamePanelUI* Panel() { return panel_ ? panel_() : nullptr; }
    // The shell's win screen; null without a shell or screen.
    static WinUI* WinScreen() { return win_ ? win_() : nullptr; }

  private:
    static inline std::function<GamePanelUI*()> panel_;
    static inline std::function<WinUI*()> win_;
};

}  // namespace game
