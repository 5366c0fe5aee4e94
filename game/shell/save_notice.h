#pragma once
// The line that tells the player, once, when progress cannot be saved and why ("the disk
// is full"), or that the saved progress was damaged and a new game started. While changes
// wait in memory it asks the store to write them again every few seconds, and says so
// when saving works again.
//
// Added by the shell to its interface root; it builds its own banner (a dark strip with
// one line of text at the top of the screen) as the root's last child, over the screens.

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class Text;
}

namespace game {

class SaveNotice : public engine::Component {
  public:
    float showSeconds = 8.0f;   // [Units: s, real time] how long a notice stays up
    float retrySeconds = 3.0f;  // [Units: s, real time] between two attempts at saving

    void Start() override;
    void Update() override;

    // The text on screen now; empty when nothing is shown.
    std::string Shown() const;

  private:
    void Show(const std::string& text);

    engine::Ref<engine::GameObject> banner_;
    engine::Ref<engine::ui::Text> label_;
    bool toldProblem_ = false;
    bool waiting_ = false;
    float hideAt_ = 0;
    float nextRetry_ = 0;
};

// The line shown for a store problem, e.g. "Progress cannot be saved: the disk is full".
std::string SaveProblemText(const std::string& problem);

}  // namespace game
