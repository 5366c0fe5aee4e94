#pragma once
// The bot's hands in a level: from what it sees (LevelView) it decides where
// the player runs and turns that into the stick.
//
// - It plans the key and the coins as one tour ending at the exit (those of
//   the patrols' rooms last, and with starsEnough only as many as three stars
//   ask), keeps Zorelle in tow (waits when she falls behind, fetches her when
//   she stands) and leads her into the exit's volume once the key is held.
// - Patrolling monsters: it keeps the pair out of their notice (MightNotice):
//   it holds still while the way ahead is watched, and slips out of sight when
//   one comes their way.
// - A monster that hunts the pair (screaming at them or pursuing Zorelle): the
//   coins are given up. First, when a crate lies near a door the monster must
//   come through and there is time, the player shoves the crate into that door
//   to jam it. Then, with the key, it runs for the exit, without it for the
//   key, both by a way that keeps Zorelle clear of the monster (round through
//   another room when the short way passes it); with no such way it leads her
//   on to the room where she is farthest ahead of the monster, and on again,
//   never standing, so that she keeps running.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "tools/playbot/level_view.h"
#include "tools/playbot/route.h"
#include "tools/playbot/steering.h"

namespace playbot {

struct PilotSettings {
    float leash = 9.0f;        // [Units: m] route length to Zorelle beyond which the player waits
    float regroup = 4.5f;      // [Units: m] waiting ends once she is this near (route length)
    float fetchAfter = 3.0f;   // [Units: game s] she stands that long while far: go and get her
    float pickupReach = 0.3f;  // [Units: m] how near a key or coin the player heads
    float exitBeyond = 1.6f;   // [Units: m] the player stands this far beyond the exit's doorway
    // Also go for coins in rooms that monsters patrol (the key is fetched
    // wherever it lies). Off: a careful player leaves those coins, trading
    // stars for the win.
    bool riskyCoins = false;
    // Keep out of the patrols' sight (wait for them to pass, hide). Off: the
    // pair walks its way in the open, is seen and has to flee and jam doors.
    bool sneak = true;
    // While every hunter is held behind a jammed door, go on with the coins
    // (the kick takes its time) instead of running for the exit.
    bool coinsWhileHeld = false;
    // Hunted, pick up the coins that lie on a way she stays clear of the hunters on.
    bool coinsWhileHunted = false;
    // With riskyCoins: the key and the coins out of the patrols' rooms first,
    // and of those in the patrols' rooms, the ones where no monster stands.
    bool riskyLast = false;
    // With riskyCoins: once the coins held give three stars, leave the rest of
    // those in the patrols' rooms (each costs a risk and pays no more stars).
    bool starsEnough = false;
    // With `sneak` off: still keep out of sight until the key is held.
    bool sneakToKey = false;

    // ---- hunters ----
    float zorelleSpeed = 6.0f;  // [Units: m/s] her pace when led away (she walks 5, runs 10)
    // [Units: m] beyond a hunter's catch distance, the least it may come to
    // her on a way to the key or away (safe), and on the way into the exit.
    float safeClearance = 3.0f;
    float exitClearance = 0.5f;
    float screamSeconds = 4.0f;    // [Units: game s] a hunter screams this long before it runs
    float kickSeconds = 5.7f;      // [Units: game s] and kicks a jammed door this long
    float replanSeconds = 0.5f;    // [Units: game s] how often the escape is chosen anew
    float jamLead = 0.5f;          // [Units: game s] spare time before a hunter reaches a door
    float jamWaitDistance = 6.5f;  // [Units: m] from the door to where Zorelle is drawn
    float crateReach = 7.0f;       // [Units: m] how far from a door a crate may lie to be shoved in

    // ---- patrols ----
    float sneakMargin = 1.5f;  // [Units: m] kept between the pair and a patrol's sensing box
    float lookAhead = 6.0f;    // [Units: m] of the way ahead checked for watching patrols
    float maxHold = 20.0f;     // [Units: game s] longest wait for a patrol to pass
    float dareSeconds = 8.0f;  // [Units: game s] then the pair goes on regardless this long
    float idleRadius = 7.0f;   // [Units: m] all round a patrol standing between rooms
    float watchRange = 40.0f;  // [Units: m] patrols farther off are not played forward
    float poseAhead = 18.0f;   // [Units: m] of a patrol's way ahead played forward
    float poseSpacing = 3.0f;  // [Units: m] between the poses played forward
    // [Units: m] route length kept from a patrol, and from the room it walks to.
    float patrolBuffer = 12.0f;
    float destinationBuffer = 8.0f;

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
    // Where the player is heading; nullopt while standing.
    const std::optional<engine::Vec3>& Goal() const { return steer_.goal(); }
    // Hunters seen in this level so far, by name, first sighting first.
    const std::vector<std::string>& HuntersSeen() const { return huntersSeen_; }
    // Pick-ups given up because standing on them did not take them.
    const std::vector<std::string>& Skipped() const { return skippedNames_; }

  private:
    engine::Vec2 Collect(const LevelView& v, float now);
    engine::Vec2 LeadToExit(const LevelView& v, float now);
    engine::Vec2 Evade(const LevelView& v, float now);
    // The point the player stands on to draw Zorelle into the exit's volume.
    engine::Vec3 ExitStand(const LevelView& v) const;
    // The next pick-up of the tour; re-planned when the pick-ups change.
    const PickupView* NextPickup(const LevelView& v);
    // Route length from the player to Zorelle, found again a few times a second.
    float ZorelleGap(const LevelView& v, float now);
    // True while the player should stand and let Zorelle catch up (or fetch her).
    bool KeepZorelleClose(const LevelView& v, float now, engine::Vec2& stick);
    // True (with the stick) while a patrol keeps the pair waiting or hiding on
    // their way to `goal`.
    bool Sneak(const LevelView& v, float now, const engine::Vec3& goal, engine::Vec2& stick);
    // The poses of the patrols to keep out of sight of this frame: where each
    // stands and where it will be on its way to its patrol room.
    void WatchPatrols(const LevelView& v);
    // Route length between two points, kept for the frame (the patrols'
    // notice asks for the same ones many times).
    float KeepLength(const engine::Vec3& from, const engine::Vec3& to) const;
    // The patrol pose that might notice someone at `point`; nullptr when none.
    const MonsterView* Exposed(const engine::Vec3& point, float margin) const;
    // The nearest reachable spot no patrol might notice and none is nearer to
    // than to the player now; nullopt when none is near.
    std::optional<engine::Vec3> HidingSpot(const LevelView& v) const;
    engine::Vec2 SteerTo(const engine::Vec3& goal, float radius, const engine::Vec3& from,
                         float now, std::string activity);
    // A crate shove that can jam a door between a hunter and the pair; false when none.
    bool PlanJam(const LevelView& v, const MonsterView& hunter);
    engine::Vec2 Jam(const LevelView& v, float now);
    // Where the player waits for Zorelle to come through a door about to be
    // jammed: inside the pair's side, away from the crate's way.
    engine::Vec3 JamWait(const engine::Vec3& ours, const engine::Vec3& theirs,
                         const engine::Vec3& crate) const;
    // What is left of a hunter's scream, as far as the pilot has watched it,
    // less `early` seconds [Units: game s].
    float ScreamLeft(const MonsterView& m, float early) const;
    // How near the hunters come to Zorelle, beyond their catch distance, when
    // the player runs along `playerWay` and she follows (PursuitClearance,
    // with its `enough`) [Units: m].
    float HerClearance(const LevelView& v, const std::vector<engine::Vec3>& playerWay,
                       const std::function<bool(float)>& enough = {}) const;
    // Chooses where to run while hunted (see the header comment).
    void PlanEscape(const LevelView& v, float now);

    PilotSettings s_;
    // The routes asked for again frame after frame (a crate's way to a door,
    // a standing patrol's to the player) are found once while the mesh holds.
    RouteMemo memo_;
    Steering steer_;
    std::string activity_;
    std::vector<std::string> huntersSeen_;
    float lastNow_ = 0;

    std::vector<engine::Ref<engine::GameObject>> skipped_;
    std::vector<std::string> skippedNames_;
    float pickupStandSince_ = -1;
    bool heldOff_ = false;  // the hunters are held behind a jammed door (NextPickup)

    // The tour: the pick-ups in visiting order, and the ones it was planned for.
    std::vector<engine::Ref<engine::GameObject>> tour_;
    std::vector<engine::Ref<engine::GameObject>> tourFor_;
    engine::Ref<engine::GameObject> riskyGoal_;  // see riskyLast
    float riskyGoalSince_ = 0;

    float gap_ = 0;
    float gapTime_ = -1e9f;
    bool waiting_ = false;
    float waitSince_ = 0;
    float waitBest_ = 0;
    bool fetching_ = false;

    // Leading Zorelle into the exit.
    float exitStandSince_ = -1;
    int exitNudges_ = 0;

    // Sneaking past patrols.
    std::vector<MonsterView> poses_;
    // Points kept away from by route length: a patrol and where it walks to.
    struct Keep {
        MonsterView monster;
        engine::Vec3 from{0, 0, 0};
        float distance = 0;
    };
    std::vector<Keep> keep_;
    struct KeptLength {
        engine::Vec3 from, to;
        float length;
    };
    mutable std::vector<KeptLength> keepLengths_;
    // Each patrol's way to its patrol room as last found.
    struct PatrolWay {
        std::string name;
        float time = 0;
        engine::Vec3 destination{0, 0, 0};
        std::optional<Route> way;
    };
    std::vector<PatrolWay> patrolWays_;
    bool holding_ = false;
    float clearSince_ = -1;
    float holdSince_ = -1;
    std::optional<engine::Vec3> hideSpot_;
    float hideTime_ = -1e9f;

    // A crate shove under way.
    struct JamPlan {
        engine::Ref<game::Door> door;
        engine::Ref<game::BlockItem> crate;
        engine::Vec3 jamPoint{0, 0, 0};  // the volume on the pair's side: its centre
        engine::Bounds box;              // and its world box
        engine::Vec3 far{0, 0, 0};       // the centre of the volume on the hunter's side
        engine::Vec3 wait{0, 0, 0};      // where the player draws Zorelle to first
        int side = 0;                    // the index of the pair's volume in DoorView::jamPoints
        bool herThrough = false;         // Zorelle is on the pair's side, out of the way
        // The crate lies in the volume but came in while the leaf swung: the
        // player steps into the volume and out again, which has the door
        // weigh its volumes anew, now shut.
        bool stepIn = false;
        int stepIns = 0;
        float steppedOut = -1e9f;  // [Units: game s] when the player last came out of it
        float until = 0;           // [Units: game s] the shove is given up after this
    };
    std::optional<JamPlan> jam_;
    bool shoving_ = false;
    std::vector<engine::Ref<game::Door>> jamTried_;

    // Escaping a hunt: where to, by which room, and how clear of the hunters.
    struct Escape {
        engine::Vec3 target{0, 0, 0};
        std::optional<engine::Vec3> via;  // a room to pass through first
        bool toGoal = false;              // the key or the exit (else away)
        bool toExit = false;
        bool coin = false;    // a coin picked up on the run
        float clearance = 0;  // [Units: m] see HerClearance
    };
    std::optional<Escape> escape_;
    float escapeTime_ = -1e9f;
    std::vector<engine::Vec3> fleeLeft_;  // the last rooms run away to
    // Since when each screaming (or kicking) monster stands (game time), by name.
    std::vector<std::pair<std::string, float>> screamSince_;
};

}  // namespace playbot
