#pragma once
// The bot's hands in a level: from what it sees (LevelView) it decides where
// the player runs and turns that into the stick. It plans the key and the
// coins as one tour ending at the exit, keeps Zorelle in tow (waits when she
// falls behind, fetches her when she stands), and leads her into the exit's
// volume once the key is held. When a monster hunts the pair it gives up the
// coins: with the key it runs for the exit, without it for the key unless the
// monster stands in the way, else away from the monster; a crate near a door
// the monster must come through is shoved into that door first when there is
// time for it.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "tools/playbot/level_view.h"
#include "tools/playbot/steering.h"

namespace playbot {

struct PilotSettings {
    float leash = 9.0f;         // [Units: m] route length to Zorelle beyond which the player waits
    float regroup = 4.5f;       // [Units: m] waiting ends once she is this near (route length)
    float fetchAfter = 3.0f;    // [Units: game s] she stands that long while far: go and get her
    float pickupReach = 0.3f;   // [Units: m] how near a key or coin the player heads
    float exitBeyond = 1.6f;    // [Units: m] the player stands this far beyond the exit's doorway
    float dangerRadius = 8.0f;  // [Units: m] a hunter this near a route point makes it unsafe
    float jamLead = 4.0f;       // [Units: game s] spare time needed before a hunter reaches a door
    float crateReach = 7.0f;    // [Units: m] how far from a door a crate may lie to be shoved in
    SteeringSettings steering;
};

class Pilot {
  public:
    explicit Pilot(PilotSettings settings = {});

    // Forgets every plan: a new level, or the same one again.
    void Reset();
    // The stick for this frame (see Steering for its axes) from the scene left
    // by the previous frame; `now` is game time [Units: s].
    engine::Vec2 Drive(const LevelView& view, float now);
    // What the pilot is doing, for reports: "coin Coin_3", "waiting for Zorelle"...
    const std::string& Activity() const { return activity_; }
    // Hunters seen in this level so far, by name, first sighting first.
    const std::vector<std::string>& HuntersSeen() const { return huntersSeen_; }
    // Pick-ups given up because standing on them did not take them.
    const std::vector<std::string>& Skipped() const { return skippedNames_; }

  private:
    engine::Vec2 Collect(const LevelView& v, float now);
    engine::Vec2 LeadToExit(const LevelView& v, float now);
    engine::Vec2 Evade(const LevelView& v, float now);
    // The next pick-up of the tour; re-planned when the pick-ups change.
    const PickupView* NextPickup(const LevelView& v, float now);
    // Route length from the player to Zorelle, found again a few times a second.
    float ZorelleGap(const LevelView& v, float now);
    // True while the player should stand and let Zorelle catch up (or fetch her).
    bool KeepZorelleClose(const LevelView& v, float now, engine::Vec2& stick);
    engine::Vec2 SteerTo(const engine::Vec3& goal, float radius, const engine::Vec3& from,
                         float now, std::string activity);
    // A crate shove that can jam a door between a hunter and the pair; false when none.
    bool PlanJam(const LevelView& v, const MonsterView& hunter);
    engine::Vec2 Jam(const LevelView& v, float now);
    // Whether a route keeps clear of every hunter.
    bool RouteIsSafe(const LevelView& v, const Route& r) const;

    PilotSettings s_;
    Steering steer_;
    std::string activity_;
    std::vector<std::string> huntersSeen_;
    float lastNow_ = 0;

    std::vector<engine::Ref<engine::GameObject>> skipped_;
    std::vector<std::string> skippedNames_;
    float pickupStandSince_ = -1;

    // The tour: names of the pick-ups in visiting order, and what it was planned for.
    std::vector<engine::Ref<engine::GameObject>> tour_;
    size_t tourPickups_ = 0;
    float tourTime_ = -1e9f;

    float gap_ = 0;
    float gapTime_ = -1e9f;
    bool waiting_ = false;
    float waitSince_ = 0;
    float waitBest_ = 0;
    bool fetching_ = false;

    // Leading Zorelle into the exit.
    float exitStandSince_ = -1e9f;
    int exitNudges_ = 0;

    // A crate shove under way.
    struct JamPlan {
        engine::Ref<game::Door> door;
        engine::Ref<game::BlockItem> crate;
        engine::Vec3 jamPoint{0, 0, 0};
        float until = 0;  // [Units: game s] the shove is given up after this
    };
    std::optional<JamPlan> jam_;
    std::vector<engine::Ref<game::Door>> jamTried_;

    // Where the pair runs to, away from the hunters; chosen anew every second.
    std::optional<engine::Vec3> fleeTarget_;
    float fleeTime_ = -1e9f;
};

}  // namespace playbot
