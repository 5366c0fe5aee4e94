#pragma once
// Vibration with one global switch. Vibrate asks the first game controller that
// can rumble (or else the first haptic device) to rumble; devices are looked for
// on the first call of each runtime. The switch is kept whether or not a device
// exists, and while it is off nothing vibrates.

namespace engine {

class Haptics {
  public:
    // The global switch, on at start-up. Process-wide.
    static bool enabled();
    static void SetEnabled(bool on);

    // Rumbles for `milliseconds` at `strength`. [Limit: ms > 0] [Range: strength 0..1]
    // True when a device was told to vibrate; false when the switch is off, there
    // is no device, no runtime, or the device refused.
    static bool Vibrate(int milliseconds, float strength = 1.0f);
    // A device able to vibrate was found for the current runtime (looks on first call).
    static bool hasDevice();
};

}  // namespace engine
