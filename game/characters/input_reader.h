#pragma once
// What the player steers by: an input direction of length 0 (released) to 1.
// The on-screen joystick of the interface is one; it hands itself over when it
// is created, and the characters never name it.

#include <functional>

#include "engine/core/math.h"

namespace game {

class InputReader {
  public:
    virtual ~InputReader() = default;

    virtual engine::Vec2 Direction() const = 0;
    // (x, 0, y): the ground-plane direction to move along.
    virtual engine::Vec3 Direction3D() const = 0;
    // Takes no more input (the companion is caught: the level is as good as over).
    virtual void StopReading() = 0;

    // The reader of the loaded level; null without one (the hub, between levels).
    static InputReader* Current() { return source_ ? source_() : nullptr; }
    // Where Current finds the reader; set by the reader's kind when one is made.
    static void SetSource(std::function<InputReader*()> source) { source_ = std::move(source); }

  private:
    static inline std::function<InputReader*()> source_;
};

}  // namespace game
