#pragma once
// Clocks of the running frame. Game time is scaled by the time scale; real time
// is not. Headless runs advance both by a fixed frame time, so runs repeat.

namespace engine {

class Time {
  public:
    static float time();          // game seconds since start (scaled)
    static float deltaTime();     // game seconds of this frame (scaled)
    static float unscaledTime();  // real seconds since start
    static float unscaledDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);  // [Limit: >= 0]
    static int frameCount();
    static float fixedDeltaTime();  // 0.02 s unless changed
    static void SetFixedDeltaTime(float seconds);
    // How far this frame stands past the last fixed step, as a fraction of the
    // fixed step, 0..1: physics draws bodies this far from their last pose toward
    // the next one.
    static float fixedStepFraction();
    static double timeAsDouble();
};

// The frame rate the app loop aims for (-1: as fast as the display allows),
// and the request to end the run.
class Application {
  public:
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static bool isHeadless();
    // Asks the app loop to end the run after the current frame, the process
    // exiting with `exitCode` (non-zero: the run failed, say why in the log
    // first). The first request stands.
    static void Quit(int exitCode = 0);
    static bool quitRequested();
    static int exitCode();  // of the request; 0 when there is none
};

// Graphics quality levels by index, 0 the lowest.
class QualitySettings {
  public:
    static int GetQualityLevel();
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    static int levelCount();
};

}  // namespace engine
