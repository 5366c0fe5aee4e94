/*
 * Drives vibration through SDL, with one device per runtime. HapticDevices opens the device when
 * it is constructed and closes it when destroyed; Vibrate and hasDevice both reach it through the
 * current runtime's services. The on/off switch lives outside that service, so it outlasts any one
 * runtime.
 */
#include "engine/audio/haptics.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

namespace {

bool g_enabled = true;

// The vibrating device of one runtime, looked for once.
struct HapticDevices : Runtime::Service {
    SDL_GameController* controller = nullptr;
    SDL_Haptic* haptic = nullptr;
    bool controllerSystem = false;
    bool hapticSystem = false;

    HapticDevices() {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            controllerSystem = true;
            // The loop stops at the first controller that can rumble. A controller that opens but
            // cannot rumble is closed at once, so at most one stays open.
            for (int i = 0; i < SDL_NumJoysticks() && !controller; ++i) {
                if (!SDL_IsGameController(i)) continue;
                SDL_GameController* c = SDL_GameControllerOpen(i);
                if (c && SDL_GameControllerHasRumble(c))
                    controller = c;
                else if (c)
                    SDL_GameControllerClose(c);
            }
        }
        // Plain haptic devices are tried only when no controller was kept, so at most one of the
        // two pointers is ever set.
        if (!controller && SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) {
            hapticSystem = true;
            for (int i = 0; i < SDL_NumHaptics() && !haptic; ++i) {
                SDL_Haptic* h = SDL_HapticOpen(i);
                // SDL needs the rumble effect initialised before SDL_HapticRumblePlay, so a device
                // failing that step is closed and passed over.
                if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
                    haptic = h;
                else if (h)
                    SDL_HapticClose(h);
            }
        }
        if (controller)
            Log::Info("Haptics: rumbling through '{}'", SDL_GameControllerName(controller));
        else if (haptic)
            Log::Info("Haptics: rumbling through haptic device '{}'",
                      SDL_HapticName(SDL_HapticIndex(haptic)));
    }
    // Devices are closed before their subsystems quit. The flags matter because SDL counts
    // subsystem starts: only a start that succeeded here is undone.
    ~HapticDevices() override {
        if (controller) SDL_GameControllerClose(controller);
        if (haptic) SDL_HapticClose(haptic);
        if (hapticSystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        if (controllerSystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
};

}  // namespace

bool Haptics::enabled() {
    return g_enabled;
}

void Haptics::SetEnabled(bool on) {
    g_enabled = on;
}

bool Haptics::hasDevice() {
    if (!Runtime::HasCurrent()) return false;
    auto& d = Runtime::Current().GetService<HapticDevices>();
    return d.controller || d.haptic;
}

bool Haptics::Vibrate(int milliseconds, float strength) {
    if (!g_enabled || milliseconds <= 0 || !Runtime::HasCurrent()) return false;
    auto& d = Runtime::Current().GetService<HapticDevices>();
    strength = std::clamp(strength, 0.0f, 1.0f);
    if (d.controller) {
        // Scales to SDL's 16-bit motor range, dropping the fraction: 0.5 gives 32767 and 1.0 gives
        // 65535. Both motors get the same level.
        const auto level = static_cast<Uint16>(strength * 0xFFFF);
        return SDL_GameControllerRumble(d.controller, level, level,
                                        static_cast<Uint32>(milliseconds)) == 0;
    }
    if (d.haptic)
        return SDL_HapticRumblePlay(d.haptic, strength, static_cast<Uint32>(milliseconds)) == 0;
    return false;
}

}  // namespace engine
