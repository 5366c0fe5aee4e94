#include "tools/playbot/pilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "game/characters/zorelle.h"
#include "game/world/block_item.h"
#include "game/world/door.h"
#include "game/world/finish_door.h"
#include "game/world/game_script.h"
#include "tools/playbot/monster_sight.h"
#include "tools/playbot/pursuit.h"

namespace playbot {

using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
// The player's pace at full stick (Player::speed's default) and a crate's half
// size plus the player's radius: how far behind a crate the player stands to shove it.
constexpr float kPlayerSpeed = 8.0f;
constexpr float kBehindCrate = 1.3f;
// How far the player's centre keeps from a crate's it walks round.
constexpr float kCrateBody = 1.3f;
// How fast a shoved crate goes, and how long a swung door takes to settle shut.
constexpr float kShoveSpeed = 3.0f;  // [Units: m/s]
// A leaf's spring brings it back at about this pace, and someone walking
// through swings it this far open. [Units: degrees/s, degrees]
constexpr float kDoorCloseSpeed = 40.0f;
// Rooms weighed as ways round or away when hunted, the nearest first.
constexpr size_t kEscapeRooms = 8;
// How long a patrol's way to its room is used before it is found again. [Units: game s]
constexpr float kPatrolWaySeconds = 0.2f;
constexpr float kDoorSwungOpen = 85.0f;

float FlatDistance(const Vec3& a, const Vec3& b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

Vec3 FlatUnit(Vec3 v) {
    v.y = 0;
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0, 0, 0);
}

// [Units: game s] A coin in the patrols' rooms stays the goal at least this
// long once chosen, even if a monster walks into its room meanwhile.
constexpr float kRiskyGoalSeconds = 30.0f;

}  // namespace

Pilot::Pilot(PilotSettings settings) : s_(settings), steer_(settings.steering) {}

void Pilot::Reset() {
    *this = Pilot(s_);
}

Vec2 Pilot::SteerTo(const Vec3& goal, float radius, const Vec3& from, float now,
                    std::string activity) {
    activity_ = std::move(activity);
    steer_.SetGoal(goal, radius);
    return steer_.Steer(from, now);
}

float Pilot::ZorelleGap(const LevelView& v, float now) {
    if (now - gapTime_ >= 0.25f) {
        gap_ = RouteLength(v.player, v.zorelle);
        if (!std::isfinite(gap_)) gap_ = FlatDistance(v.player, v.zorelle);
        gapTime_ = now;
    }
    return gap_;
}

bool Pilot::KeepZorelleClose(const LevelView& v, float now, Vec2& stick) {
    const float gap = ZorelleGap(v, now);
    if (!waiting_ && !fetching_ && gap > s_.leash) {
        waiting_ = true;
        waitSince_ = now;
        waitBest_ = gap;
    }
    if (waiting_) {
        if (gap <= s_.regroup) {
            waiting_ = false;
            return false;
        }
        if (gap < waitBest_ - 0.5f) {
            waitBest_ = gap;
            waitSince_ = now;
        }
        // She should be on her way; standing far off for long means her follow
        // move ended short of the player (a door leaf, a corner): go to her.
        if (now - waitSince_ > s_.fetchAfter) {
            waiting_ = false;
            fetching_ = true;
        } else {
            activity_ = "waiting for Zorelle";
            stick = {0, 0};
            return true;
        }
    }
    if (fetching_) {
        if (gap <= s_.regroup) {
            fetching_ = false;
            return false;
        }
        stick = SteerTo(v.zorelle, s_.regroup * 0.5f, v.player, now, "fetching Zorelle");
        return true;
    }
    return false;
}

const PickupView* Pilot::NextPickup(const LevelView& v) {
    std::vector<const PickupView*> all;
    for (const PickupView& k : v.key) all.push_back(&k);
    for (const PickupView& c : v.coins) all.push_back(&c);
    std::erase_if(all, [this](const PickupView* p) {
        return std::find(skipped_.begin(), skipped_.end(), p->object) != skipped_.end();
    });
    // Held off by a jammed door: only what lies on the pair's side of it.
    if (heldOff_)
        std::erase_if(all, [&v](const PickupView* p) {
            return !std::isfinite(RouteLength(v.player, p->position));
        });
    const auto patrolledCoin = [&v](const PickupView* p) {
        const bool isKey = !v.key.empty() && v.key.front().object == p->object;
        return !isKey && v.Patrolled(p->position);
    };
    // The coins in the patrols' rooms last: seen there, the pair holds the key
    // and the others already and runs for the exit.
    const int held = v.coinsInLevel - static_cast<int>(v.coins.size());
    const bool starsHeld =
        s_.starsEnough && game::GameScript::StarsFor(v.coinsInLevel - held, v.coinsInLevel) >= 3;
    if (!s_.riskyCoins || starsHeld ||
        (s_.riskyLast && !std::all_of(all.begin(), all.end(), patrolledCoin)))
        std::erase_if(all, patrolledCoin);
    // Of the coins in the patrols' rooms, those in a room no monster stands in first.
    const auto watchedCoin = [&v, &patrolledCoin](const PickupView* p) {
        if (!patrolledCoin(p)) return false;
        const std::string room = v.RoomAt(p->position);
        return std::any_of(v.monsters.begin(), v.monsters.end(),
                           [&](const MonsterView& m) { return v.RoomAt(m.position) == room; });
    };
    // Chosen once among those, a coin stays the goal until it is taken: the
    // monsters walk from room to room, and a goal that followed them would
    // have the pair turn on the spot.
    const bool riskyLeft =
        s_.riskyLast && !all.empty() && std::all_of(all.begin(), all.end(), patrolledCoin);
    if (riskyLeft)
        for (const PickupView* p : all)
            if (p->object == riskyGoal_ &&
                (lastNow_ - riskyGoalSince_ < kRiskyGoalSeconds || !watchedCoin(p)))
                return p;
    if (s_.riskyLast && !std::all_of(all.begin(), all.end(), watchedCoin))
        std::erase_if(all, watchedCoin);
    if (all.empty()) return nullptr;
    const bool planned =
        std::equal(all.begin(), all.end(), tourFor_.begin(), tourFor_.end(),
                   [](const PickupView* p, const auto& ref) { return p->object == ref; });
    if (!planned) {
        std::vector<Vec3> points;
        for (const PickupView* p : all) points.push_back(p->position);
        std::optional<Vec3> finish;
        if (v.hasExit) finish = v.exit.finishPoint;
        tour_.clear();
        for (int i : PlanTour(v.player, points, finish)) tour_.push_back(all[i]->object);
        tourFor_.clear();
        for (const PickupView* p : all) tourFor_.push_back(p->object);
    }
    const PickupView* next = all.front();
    for (auto it = tour_.begin(); it != tour_.end() && next == all.front(); ++it) {
        const auto found = std::find_if(all.begin(), all.end(),
                                        [&](const PickupView* p) { return p->object == *it; });
        if (found != all.end()) {
            next = *found;
            break;
        }
    }
    if (riskyLeft && next->object != riskyGoal_) {
        riskyGoal_ = next->object;
        riskyGoalSince_ = lastNow_;
    }
    return next;
}

Vec2 Pilot::Collect(const LevelView& v, float now) {
    const PickupView* next = NextPickup(v);
    if (!next) return LeadToExit(v, now);
    Vec2 stick;
    if (KeepZorelleClose(v, now, stick)) return stick;
    if (Sneak(v, now, next->position, stick)) return stick;
    const bool isKey = !v.key.empty() && v.key.front().object == next->object;
    stick = SteerTo(next->position, s_.pickupReach, v.player, now,
                    (isKey ? "key " : "coin ") + next->name);
    // Standing on a pick-up that stays means its volume is out of the player's
    // reach (too high, inside furniture): leave it rather than stand forever.
    if (steer_.Arrived()) {
        if (pickupStandSince_ < 0) pickupStandSince_ = now;
        if (now - pickupStandSince_ > 1.0f) {
            skipped_.push_back(next->object);
            skippedNames_.push_back(next->name);
            pickupStandSince_ = -1;
        }
    } else {
        pickupStandSince_ = -1;
    }
    return stick;
}

Vec3 Pilot::ExitStand(const LevelView& v) const {
    // The player stands in the porch beyond the doorway: Zorelle's follow move
    // ends within 3 m of the player, which is inside the exit's volume.
    const Vec3 door = v.exit.door ? v.exit.door->transform().position() : v.exit.finishPoint;
    const float beyond = s_.exitBeyond + 0.6f * static_cast<float>(exitNudges_ % 3);
    Vec3 stand = door - v.exit.inward * beyond;
    if (const auto snapped = SnapToMesh(stand, 1.0f)) stand = *snapped;
    return stand;
}

Vec2 Pilot::LeadToExit(const LevelView& v, float now) {
    if (!v.hasExit) {
        activity_ = "looking for an exit (the level has none)";
        return {0, 0};
    }
    const bool hunted = !v.Hunters().empty();
    const Vec3 stand = ExitStand(v);
    Vec2 stick;
    if (!hunted && KeepZorelleClose(v, now, stick)) return stick;
    if (!hunted && Sneak(v, now, stand, stick)) return stick;
    stick = SteerTo(stand, 0.35f, v.player, now,
                    v.exit.locked ? "at the locked exit" : "leading Zorelle into the exit");
    if (steer_.Arrived() && !v.zorelleMoving) {
        if (exitStandSince_ < 0) exitStandSince_ = now;
        // She stopped short of the volume: step further out so that her next
        // follow move carries her in.
        if (now - exitStandSince_ > 1.5f) {
            ++exitNudges_;
            exitStandSince_ = -1;
        }
    } else {
        exitStandSince_ = -1;
    }
    return stick;
}

void Pilot::WatchPatrols(const LevelView& v) {
    poses_.clear();
    keep_.clear();
    keepLengths_.clear();
    for (const MonsterView& m : v.monsters) {
        if (m.Hunting()) continue;
        keep_.push_back({m, m.position, s_.patrolBuffer});
        if (m.destination) keep_.push_back({m, *m.destination, s_.destinationBuffer});
        MonsterView here = m;
        // Standing between patrol rooms it may set off any way.
        if (!m.destination) here.closeBoost = s_.idleRadius - SightSettings{}.closeRadius;
        poses_.push_back(here);
        if (!m.destination || FlatDistance(m.position, v.player) > s_.watchRange) continue;
        // Where it will be on its way to its patrol room, facing along the way.
        // Its way is found again a few times a second, not every frame: it
        // walks no more than a metre in between.
        auto cached = std::find_if(patrolWays_.begin(), patrolWays_.end(),
                                   [&](const PatrolWay& w) { return w.name == m.name; });
        if (cached == patrolWays_.end() || lastNow_ - cached->time >= kPatrolWaySeconds ||
            FlatDistance(cached->destination, *m.destination) > 0.5f) {
            if (cached == patrolWays_.end()) cached = patrolWays_.emplace(patrolWays_.end());
            cached->name = m.name;
            cached->time = lastNow_;
            cached->destination = *m.destination;
            cached->way = FindRoute(m.position, *m.destination);
        }
        if (!cached->way || cached->way->corners.empty()) continue;
        std::optional<Route> way = cached->way;
        way->corners.front() = m.position;
        const Vec3 offset = m.senseCenter - m.position;
        const float ahead = glm::dot(offset, m.senseForward);
        float walked = 0, next = s_.poseSpacing;
        for (size_t i = 1; i < way->corners.size() && next <= s_.poseAhead; ++i) {
            const Vec3 a = way->corners[i - 1], b = way->corners[i];
            const float len = glm::distance(a, b);
            const Vec3 dir = FlatUnit(b - a);
            while (next <= walked + len && next <= s_.poseAhead) {
                MonsterView there = m;
                there.position = a + (b - a) * ((next - walked) / std::max(len, 1e-4f));
                there.position.y = m.position.y;
                there.forward = there.senseForward = dir;
                there.senseRight = Vec3(dir.z, 0, -dir.x);
                there.senseCenter = there.position + dir * ahead;
                poses_.push_back(there);
                next += s_.poseSpacing;
            }
            walked += len;
        }
    }
}

float Pilot::KeepLength(const Vec3& from, const Vec3& to) const {
    for (const auto& [a, b, length] : keepLengths_)
        if (a == from && b == to) return length;
    const float length = RouteLength(from, to);
    keepLengths_.push_back({from, to, length});
    return length;
}

const MonsterView* Pilot::Exposed(const Vec3& point, float margin) const {
    for (const MonsterView& m : poses_) {
        SightSettings sight;
        sight.closeRadius += m.closeBoost;
        if (MightNotice(m, point, margin, sight)) return &m;
    }
    // Too near by the way it walks, whatever it faces: it may turn any moment.
    for (const Keep& k : keep_)
        if (FlatDistance(k.from, point) < k.distance + margin &&
            KeepLength(k.from, point) < k.distance + margin)
            return &k.monster;
    return nullptr;
}

std::optional<Vec3> Pilot::HidingSpot(const LevelView& v) const {
    const float margin = s_.sneakMargin + 1.0f;
    // How far each patrol has to walk to the player now: a hiding spot is no nearer to it.
    std::vector<std::pair<Vec3, float>> reach;
    for (const MonsterView& m : v.monsters)
        if (!m.Hunting()) reach.push_back({m.position, RouteLength(m.position, v.player)});
    auto hidden = [&](const Vec3& p) {
        if (Exposed(p, margin)) return false;
        for (const auto& [at, length] : reach)
            if (std::isfinite(length) && RouteLength(at, p) < length + 2.0f) return false;
        return true;
    };
    std::optional<Vec3> best;
    float bestLength = kInf;
    for (const float radius : {3.0f, 5.5f, 8.0f, 11.0f, 15.0f}) {
        for (int i = 0; i < 16; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / 16.0f;
            const auto p = SnapToMesh(v.player + Vec3(std::cos(a), 0, std::sin(a)) * radius, 1.0f);
            if (!p) continue;
            const auto way = FindRoute(v.player, *p);
            if (!way || !way->complete || way->length > radius * 2.0f + 3.0f ||
                way->length >= bestLength || !hidden(*p))
                continue;
            // Zorelle stops about 3 m short of the player, on the side she comes from.
            if (!hidden(*p + FlatUnit(v.zorelle - *p) * 3.0f)) continue;
            // The way there keeps out of sight too.
            bool clear = true;
            for (size_t k = 1; k < way->corners.size() && clear; ++k)
                for (float t = 0.25f; t < 1.0f && clear; t += 0.25f)
                    clear =
                        !Exposed(glm::mix(way->corners[k - 1], way->corners[k], t), s_.sneakMargin);
            if (!clear) continue;
            best = p;
            bestLength = way->length;
        }
        if (best) break;
    }
    if (best) return best;
    // Nowhere out of sight near: as far from the patrols as the way allows,
    // behind a wall if possible.
    float bestScore = -kInf;
    for (const float radius : {4.0f, 8.0f, 12.0f}) {
        for (int i = 0; i < 16; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / 16.0f;
            const auto p = SnapToMesh(v.player + Vec3(std::cos(a), 0, std::sin(a)) * radius, 1.0f);
            if (!p) continue;
            const float length = RouteLength(v.player, *p);
            if (length > radius * 2.0f + 3.0f) continue;
            float score = kInf;
            for (const MonsterView& m : v.monsters) {
                if (m.Hunting()) continue;
                float d = RouteLength(m.position, *p);
                if (!std::isfinite(d)) continue;
                if (LineOfSight(m, *p)) d -= 6.0f;
                score = std::min(score, d);
            }
            if (score > bestScore) {
                bestScore = score;
                best = p;
            }
        }
    }
    return best;
}

bool Pilot::Sneak(const LevelView& v, float now, const Vec3& goal, Vec2& stick) {
    // Seen only once the key is held: the pair then runs for the exit.
    const bool sneaking = s_.sneak || (s_.sneakToKey && !v.haveKey);
    if (poses_.empty() || !sneaking) {
        holding_ = false;
        return false;
    }
    // Waiting or hiding for long, the patrol is not going away: go on and risk it.
    if (holdSince_ >= 0 && now - holdSince_ > s_.maxHold) {
        if (holdSince_ > 0 && now - holdSince_ > s_.maxHold + s_.dareSeconds) holdSince_ = -1;
        holding_ = false;
        hideSpot_.reset();
        return false;
    }
    const MonsterView* watcher = Exposed(v.player, s_.sneakMargin);
    if (!watcher) watcher = Exposed(v.zorelle, s_.sneakMargin);
    std::string by;
    if (watcher) by = watcher->name;
    if (!by.empty()) {
        // In sight, or in a room a patrol is coming to: away to a room it is
        // not, out of its sight.
        if (!hideSpot_ || now - hideTime_ >= 0.5f) {
            // A spot chosen stays the spot while it hides the pair.
            const bool keep = hideSpot_ && !Exposed(*hideSpot_, s_.sneakMargin + 1.0f);
            if (!keep) hideSpot_ = HidingSpot(v);
            hideTime_ = now;
        }
        if (hideSpot_) {
            holding_ = true;
            clearSince_ = -1;
            if (holdSince_ < 0) holdSince_ = now;
            stick = SteerTo(*hideSpot_, 0.5f, v.player, now,
                            fmt::format("keeping out of {}'s way", by));
            return true;
        }
        // Nowhere to keep out of its way: carry on and hope.
        return false;
    }
    hideSpot_.reset();
    steer_.SetGoal(goal, s_.pickupReach);
    // The way ahead must be out of the patrols' sight; once waiting, clear by
    // more for a moment before going on.
    const float margin = s_.sneakMargin + (holding_ ? 1.0f : 0.0f);
    if (by.empty())
        for (const Vec3& p : steer_.Ahead(v.player, s_.lookAhead))
            if ((watcher = Exposed(p, margin))) {
                by = watcher->name;
                break;
            }
    if (by.empty() && holding_) {
        if (clearSince_ < 0) clearSince_ = now;
        if (now - clearSince_ >= 0.4f) holding_ = false;
    }
    if (!by.empty()) {
        holding_ = true;
        clearSince_ = -1;
    }
    if (!holding_) {
        holdSince_ = -1;
        return false;
    }
    if (holdSince_ < 0) holdSince_ = now;
    activity_ = !by.empty() ? fmt::format("waiting for {} to pass", by)
                            : std::string("waiting: the way is clear");
    stick = {0, 0};
    return true;
}

float Pilot::ScreamLeft(const MonsterView& m, float early) const {
    // A monster kicking a door stands there for the kick's length too.
    const bool kicking = m.state == game::MonsterState::KickDoor;
    if (m.state != game::MonsterState::Scream && !kicking) return 0;
    const float standing = kicking ? s_.kickSeconds : s_.screamSeconds;
    for (const auto& [name, since] : screamSince_)
        if (name == m.name) return std::max(0.0f, standing - early - (lastNow_ - since));
    return std::max(0.0f, standing - early);
}

float Pilot::HerClearance(const LevelView& v, const std::vector<Vec3>& playerWay,
                          const std::function<bool(float)>& enough) const {
    std::vector<Chaser> chasers;
    for (const MonsterView* h : v.Hunters())
        // Counted a second short: the pursuit starts at full pace.
        chasers.push_back({h->position, h->speed, h->catchDistance, ScreamLeft(*h, 1.0f)});
    // She walks to where the player stands and then after the player; she
    // sets out once the player is 3 m away from her.
    std::vector<Vec3> her{v.zorelle};
    // The move she is on is finished first.
    if (v.zorelleTarget &&
        FlatDistance(*v.zorelleTarget, v.zorelle) > game::Zorelle::kFollowDistance)
        her.push_back(*v.zorelleTarget);
    her.insert(her.end(), playerWay.begin(), playerWay.end());
    const float gap = FlatDistance(v.player, v.zorelle);
    const float delay = std::max(0.0f, game::Zorelle::kFollowDistance - gap) / kPlayerSpeed;
    PursuitSettings ps;
    ps.zorelleSpeed = s_.zorelleSpeed;
    return PursuitClearance(her, chasers, ps, delay, enough);
}

Vec3 Pilot::JamWait(const Vec3& ours, const Vec3& theirs, const Vec3& crate) const {
    // Well inside our side, away from the crate's way to the door.
    const Vec3 away = FlatUnit(ours - theirs);
    const Vec3 across(away.z, 0, -away.x);
    const float crateSide = glm::dot(crate - ours, across) >= 0 ? 1.0f : -1.0f;
    Vec3 wait = ours + away * s_.jamWaitDistance - across * crateSide * 2.5f;
    if (const auto p = SnapToMesh(wait, 3.0f)) wait = *p;
    return wait;
}

bool Pilot::PlanJam(const LevelView& v, const MonsterView& hunter) {
    std::optional<JamPlan> best;
    float bestSpare = 0;
    for (const DoorView& d : v.doors) {
        if (d.jammed || d.jamPoints.size() != 2 || d.jamBoxes.size() != 2 || !d.door) continue;
        if (std::find(jamTried_.begin(), jamTried_.end(), d.door) != jamTried_.end()) continue;
        // Only a door with a crate in reach of one of its sides can be jammed:
        // the route queries below are for those alone.
        const bool crateNear =
            std::any_of(v.crates.begin(), v.crates.end(), [&](const CrateView& c) {
                return c.item && (FlatDistance(c.position, d.jamPoints[0]) <= s_.crateReach ||
                                  FlatDistance(c.position, d.jamPoints[1]) <= s_.crateReach);
            });
        if (!crateNear) continue;
        // Our side is the one the hunter must come through the door to reach.
        const float hA = RouteLength(hunter.position, d.jamPoints[0]);
        const float hB = RouteLength(hunter.position, d.jamPoints[1]);
        if (!std::isfinite(hA) || !std::isfinite(hB) || std::abs(hA - hB) < 1.0f) continue;
        const int o = hA > hB ? 0 : 1;
        const Vec3 ours = d.jamPoints[o], theirs = d.jamPoints[1 - o];
        const float hunterSeconds =
            ScreamLeft(hunter, 0.0f) + std::min(hA, hB) / std::max(0.5f, hunter.speed);
        // No crate goes in before the leaf settles, on our side or (Zorelle
        // drawn through first) on hers: a hunter nearer than that leaves no
        // time for any crate of this door (see the crates' own check below).
        const float soonest = std::min(d.swing / kDoorCloseSpeed + 0.3f,
                                       0.5f + (kDoorSwungOpen / kDoorCloseSpeed + 0.3f));
        if (hunterSeconds - soonest < s_.jamLead || (best && hunterSeconds - soonest <= bestSpare))
            continue;
        // Zorelle is on our side, or gets there well before the hunter reaches the door.
        const float zOurs = RouteLength(v.zorelle, ours), zTheirs = RouteLength(v.zorelle, theirs);
        if (!std::isfinite(zOurs)) continue;
        const bool herSide = zOurs < zTheirs;
        const float herSeconds = herSide ? 0.0f : zOurs / s_.zorelleSpeed;
        if (herSeconds + s_.jamLead > hunterSeconds) continue;
        // The jam is worth it only where the pair is going: to the exit with the
        // key, else to the key, or as a way of holding the hunter off.
        for (const CrateView& c : v.crates) {
            if (!c.item || FlatDistance(c.position, ours) > s_.crateReach) continue;
            // A crate on the far side would be shoved through the door, not into it.
            if (RouteLength(c.position, ours) >= RouteLength(c.position, theirs)) continue;
            // However quick the player, the shove and the leaf's settling
            // take their time (and Zorelle hers to come through): a crate that
            // loses to the hunter even so needs none of the route queries below.
            const float shove = FlatDistance(c.position, ours) / kShoveSpeed;
            // The leaf swings back while the player gets behind the crate: the
            // crate goes in once both are done.
            const float settle = (herSide ? d.swing : kDoorSwungOpen) / kDoorCloseSpeed + 0.3f;
            const float least =
                herSide ? std::max(shove, settle)
                        : std::max(herSeconds + 0.5f + shove, herSeconds + 0.5f + settle);
            if (hunterSeconds - least < s_.jamLead || (best && hunterSeconds - least <= bestSpare))
                continue;
            const Vec3 pushDir = FlatUnit(ours - c.position);
            const Vec3 behind = c.position - pushDir * kBehindCrate;
            const float toBehind = RouteLength(v.player, behind);
            if (!std::isfinite(toBehind)) continue;
            // Zorelle through and out of the way, the player behind the crate,
            // the shove at a walking pace, and the door swinging shut.
            const Vec3 wait = JamWait(ours, theirs, c.position);
            // Drawing her to the waiting spot must not lead her past the hunter.
            if (!herSide) {
                const auto way = FindRoute(v.player, wait);
                // Asked only whether she stays clear enough: played no further than that.
                const auto tooNear = [this](float c) { return c < s_.safeClearance; };
                if (!way || !way->complete ||
                    HerClearance(v, way->corners, tooNear) < s_.safeClearance)
                    continue;
            }
            const float drawn =
                herSide ? 0.0f
                        : std::max(RouteLength(v.player, wait) / kPlayerSpeed, herSeconds) + 0.5f;
            const float ready =
                drawn + (herSide ? toBehind : RouteLength(wait, behind)) / kPlayerSpeed;
            const float seconds = std::max(ready + shove, drawn + settle);
            const float spare = hunterSeconds - seconds;
            if (spare < s_.jamLead || (best && spare <= bestSpare)) continue;
            best = JamPlan{
                d.door, c.item, ours, d.jamBoxes[o], theirs, JamWait(ours, theirs, c.position),
                o,      herSide};
            best->until = lastNow_ + seconds + 4.0f;
            bestSpare = spare;
        }
    }
    if (!best) return false;
    jam_ = best;
    return true;
}

Vec2 Pilot::Jam(const LevelView& v, float now) {
    game::Door* door = jam_->door.Get();
    game::BlockItem* crate = jam_->crate.Get();
    const CrateView* cv = nullptr;
    for (const CrateView& c : v.crates)
        if (c.item.Get() == crate) cv = &c;
    if (!door || !cv || door->IsLock || now > jam_->until) {
        shoving_ = false;
        jamTried_.push_back(jam_->door);
        jam_.reset();
        escape_.reset();
        return Evade(v, now);
    }
    const Vec3 c = cv->position;
    // The crate goes into the volume up to the door, its face short of the
    // doorway: poking through, it would hold the leaf open and be shoved away.
    const Vec3 away = FlatUnit(jam_->jamPoint - jam_->far);
    const Vec3 plane = (jam_->jamPoint + jam_->far) * 0.5f;
    const float half =
        std::abs(glm::dot(cv->bounds.extents(), Vec3(std::abs(away.x), 0, std::abs(away.z))));
    Vec3 target = plane + away * (half + 0.5f);
    target.y = c.y;
    // Sideways the volume's own middle.
    const Vec3 across(away.z, 0, -away.x);
    target += across * glm::dot(jam_->jamPoint - target, across);
    const Vec3 pushDir = FlatUnit(target - c);
    const Vec3 behind = c - pushDir * kBehindCrate;
    const float fromPlane = glm::dot(c - plane, away);
    const float sideways = std::abs(glm::dot(c - jam_->jamPoint, across));
    const engine::Bounds& box = jam_->box;
    const float width =
        std::abs(glm::dot(box.extents(), Vec3(std::abs(across.x), 0, std::abs(across.z))));
    const bool inside =
        fromPlane < half + 1.0f && fromPlane > half + 0.1f && sideways < width - 0.3f;
    const DoorView* dv = nullptr;
    for (const DoorView& d : v.doors)
        if (d.door.Get() == door) dv = &d;
    const bool settled = !dv || dv->settled;
    const bool registered = dv && jam_->side < static_cast<int>(dv->crateIn.size()) &&
                            dv->crateIn[static_cast<size_t>(jam_->side)];
    if (inside) {
        // In the volume: the door jams once it swings shut and nobody stands in
        // the volume beside the crate (that would free it again). A crate that
        // came in while the leaf still swung is only weighed again when
        // something enters or leaves a volume: the player steps in and out.
        shoving_ = false;
        const bool inBox = box.Contains(Vec3(v.player.x, box.center().y, v.player.z));
        if (!jam_->stepIn && registered && settled && !inBox && jam_->stepIns < 2 &&
            now - jam_->steppedOut > 0.6f) {
            jam_->stepIn = true;
            ++jam_->stepIns;
            jam_->until = std::max(jam_->until, now + 3.0f);
        }
        if (jam_->stepIn) {
            const float toFree = glm::dot(jam_->jamPoint - c, across) >= 0 ? 1.0f : -1.0f;
            Vec3 in = jam_->jamPoint + across * toFree * std::max(0.0f, width - 0.6f);
            in.y = v.player.y;
            if (!inBox)
                return SteerTo(in, 0.3f, v.player, now,
                               "stepping beside the crate to jam the door");
            jam_->stepIn = false;
            jam_->steppedOut = now;
        }
        return SteerTo(jam_->wait, 0.5f, v.player, now, "waiting for the door to jam");
    }
    // Zorelle comes through the door first (the crate would shut her out) and
    // stops off the crate's way: the player draws her to the waiting spot.
    if (!jam_->herThrough) {
        const bool herSide =
            RouteLength(v.zorelle, jam_->jamPoint) < RouteLength(v.zorelle, jam_->far);
        const bool clear =
            FlatDistance(v.zorelle, jam_->jamPoint) > 2.5f && FlatDistance(v.zorelle, c) > 2.0f;
        if (herSide && clear && !v.zorelleMoving) jam_->herThrough = true;
        if (!jam_->herThrough)
            return SteerTo(jam_->wait, 0.5f, v.player, now,
                           "drawing Zorelle through the door before jamming it");
    }
    const Vec3 toCrate = FlatUnit(c - v.player);
    const float along = glm::dot(toCrate, pushDir);
    const float reach = FlatDistance(v.player, c);
    // Once shoving, a crate that turns a little is shoved on (and steered).
    const bool aligned = shoving_ ? along > 0.6f && reach < kBehindCrate + 1.0f
                                  : along > 0.92f && reach < kBehindCrate + 0.4f;
    if (!aligned) {
        shoving_ = false;
        return SteerTo(behind, 0.3f, v.player, now, "getting behind a crate");
    }
    // A crate that comes into the volume while the leaf still swings does not
    // jam it: hold the crate short of the volume until the door hangs still.
    if (!settled && fromPlane < half + 2.2f) {
        shoving_ = true;
        steer_.ClearGoal();
        activity_ = "waiting for the door to settle";
        return {0, 0};
    }
    shoving_ = true;
    activity_ = "shoving a crate into a door";
    steer_.ClearGoal();
    // Push along the line from the crate to the volume, drifting back onto it
    // from the side so the crate keeps its course.
    const Vec3 side = toCrate - pushDir * along;
    const Vec3 aim = FlatUnit(pushDir + side * 2.0f);
    // Gently near the end: a crate shoved hard slides on past the volume.
    const float left = FlatDistance(c, target);
    return Vec2(aim.x, aim.z) * std::clamp(0.2f + left * 0.2f, 0.25f, 0.5f);
}

void Pilot::PlanEscape(const LevelView& v, float now) {
    escapeTime_ = now;
    // The way out the hunt asks for: the exit with the key, else the key.
    const bool toExit = v.haveKey && v.hasExit;
    std::optional<Vec3> goal;
    if (toExit)
        goal = ExitStand(v);
    else if (!v.key.empty())
        goal = v.key.front().position;
    const float needed = toExit ? s_.exitClearance : s_.safeClearance;

    // The rooms nearest the player: a way round or away leads through one of them.
    std::vector<const RoomView*> rooms;
    for (const RoomView& room : v.rooms) rooms.push_back(&room);
    std::sort(rooms.begin(), rooms.end(), [&](const RoomView* a, const RoomView* b) {
        return FlatDistance(a->target, v.player) < FlatDistance(b->target, v.player);
    });
    if (rooms.size() > kEscapeRooms) rooms.resize(kEscapeRooms);
    // A way to the goal with room to spare first, the shortest such; else the
    // way (to the goal or away) she keeps farthest from the hunters on.
    auto score = [&](const Escape& e) {
        const float c = std::min(e.clearance, 20.0f);
        // A coin she stays well clear of the hunters on comes before the way out.
        if (e.coin)
            return e.clearance > s_.safeClearance + 1.0f
                       ? 150.0f + c - 0.2f * FlatDistance(e.target, v.player)
                       : -1000.0f;
        return (e.toGoal && e.clearance > needed ? 100.0f : 0.0f) + c - (e.via ? 1.0f : 0.0f);
    };
    // The best of the ways so far, the first of equals. A way's score only
    // falls as its pursuit is played on, so a way is played no further once
    // it can no longer beat the best (its figure is then not the whole one,
    // and it is not chosen).
    std::optional<Escape> best;
    auto consider = [&](Escape e, std::vector<Vec3> way) {
        if (way.empty()) return;
        std::function<bool(float)> beaten;
        if (best)
            beaten = [&, bestScore = score(*best)](float c) {
                Escape sofar = e;
                sofar.clearance = c;
                return score(sofar) <= bestScore;
            };
        e.clearance = HerClearance(v, way, beaten);
        if (!best || score(e) > score(*best)) best = std::move(e);
    };
    if (goal) {
        if (const auto r = FindRoute(v.player, *goal); r && r->complete)
            consider({*goal, std::nullopt, true, toExit, 0}, r->corners);
        for (const RoomView* r : rooms) {
            const RoomView& room = *r;
            if (FlatDistance(room.target, v.player) < 4.0f) continue;
            const auto a = FindRoute(v.player, room.target);
            const auto b = FindRoute(room.target, *goal);
            if (!a || !a->complete || !b || !b->complete) continue;
            std::vector<Vec3> way = a->corners;
            way.insert(way.end(), b->corners.begin() + 1, b->corners.end());
            consider({*goal, room.target, true, toExit, 0}, std::move(way));
        }
    }
    if (s_.coinsWhileHunted) {
        // The nearest few: a far coin is no way out of a hunt.
        std::vector<const PickupView*> near;
        for (const PickupView& c : v.coins)
            if (std::find(skipped_.begin(), skipped_.end(), c.object) == skipped_.end())
                near.push_back(&c);
        std::sort(near.begin(), near.end(), [&](const PickupView* a, const PickupView* b) {
            return FlatDistance(a->position, v.player) < FlatDistance(b->position, v.player);
        });
        if (near.size() > 3) near.resize(3);
        for (const PickupView* pc : near) {
            const PickupView& c = *pc;
            if (const auto r = FindRoute(v.player, c.position); r && r->complete) {
                Escape e{c.position, std::nullopt, false, false, 0};
                e.coin = true;
                consider(e, r->corners);
            }
        }
    }
    for (const RoomView* r : rooms) {
        const RoomView& room = *r;
        if (FlatDistance(room.target, v.player) < 4.0f) continue;
        bool left = false;
        for (const Vec3& p : fleeLeft_) left |= FlatDistance(room.target, p) < 1.0f;
        if (left) continue;
        if (const auto r = FindRoute(v.player, room.target); r && r->complete)
            consider({room.target, std::nullopt, false, false, 0}, r->corners);
    }
    if (!best) return;
    // The plan under way is kept unless a clearly better one turns up: a
    // target changed every moment would leave Zorelle standing.
    if (escape_) {
        std::vector<Vec3> way;
        const Vec3 first = escape_->via ? *escape_->via : escape_->target;
        if (const auto a = FindRoute(v.player, first); a && a->complete) {
            way = a->corners;
            if (escape_->via)
                if (const auto b = FindRoute(first, escape_->target); b && b->complete)
                    way.insert(way.end(), b->corners.begin() + 1, b->corners.end());
        }
        if (!way.empty()) {
            Escape current = *escape_;
            const auto keeps = [&](const Escape& e) {
                return e.clearance > 0 && score(*best) < score(e) + 2.0f;
            };
            // Played on only while it may still be kept.
            const auto dropped = [&](float c) {
                Escape sofar = current;
                sofar.clearance = c;
                return !keeps(sofar);
            };
            current.clearance = HerClearance(v, way, dropped);
            if (keeps(current)) {
                escape_ = current;
                return;
            }
        }
    }
    escape_ = *best;
}

Vec2 Pilot::Evade(const LevelView& v, float now) {
    const auto hunters = v.Hunters();
    if (jam_) return Jam(v, now);
    std::vector<const MonsterView*> byThreat(hunters.begin(), hunters.end());
    std::sort(byThreat.begin(), byThreat.end(), [&](const MonsterView* a, const MonsterView* b) {
        return FlatDistance(a->position, v.zorelle) < FlatDistance(b->position, v.zorelle);
    });
    for (const MonsterView* h : byThreat)
        if (PlanJam(v, *h)) return Jam(v, now);

    // The key taken: the way out is the exit now.
    if (escape_ && escape_->toGoal && escape_->toExit != (v.haveKey && v.hasExit)) escape_.reset();
    if (escape_ && escape_->via && FlatDistance(v.player, *escape_->via) < 2.0f)
        escape_->via.reset();
    // A room reached while running away: on to the next, never back.
    if (escape_ && !escape_->toGoal && FlatDistance(v.player, escape_->target) < 2.5f) {
        fleeLeft_.push_back(escape_->target);
        if (fleeLeft_.size() > 2) fleeLeft_.erase(fleeLeft_.begin());
        escape_.reset();
    }
    // The coin run to is taken (or gone): on to the next choice.
    if (escape_ && escape_->coin) {
        bool lies = false;
        for (const PickupView& c : v.coins)
            lies |= FlatDistance(c.position, escape_->target) < 0.1f;
        if (!lies) escape_.reset();
    }
    // A new plan when the last one is done, but no more often than a few
    // times a second: weighing the ways plays every hunter's pursuit forward.
    if ((!escape_ && now - escapeTime_ >= 0.1f) || now - escapeTime_ >= s_.replanSeconds)
        PlanEscape(v, now);
    if (!escape_) {
        activity_ = "cornered";
        return {0, 0};
    }
    const std::string& monster = hunters.front()->name;
    if (escape_->via)
        return SteerTo(*escape_->via, 1.5f, v.player, now,
                       fmt::format("taking Zorelle round {} toward the {}", monster,
                                   escape_->toExit ? "exit" : "key"));
    if (escape_->coin)
        return SteerTo(escape_->target, s_.pickupReach, v.player, now,
                       fmt::format("coin on the run from {}", monster));
    if (escape_->toExit) return LeadToExit(v, now);
    if (escape_->toGoal)
        return SteerTo(escape_->target, s_.pickupReach, v.player, now,
                       fmt::format("running for the key ahead of {}", monster));
    return SteerTo(escape_->target, 1.0f, v.player, now,
                   fmt::format("leading Zorelle away from {}", monster));
}

Vec2 Pilot::Drive(const LevelView& v, float now) {
    lastNow_ = now;
    if (!v.valid) {
        activity_ = "no level";
        return {0, 0};
    }
    if (v.zorelleCaught) {
        activity_ = "Zorelle is caught";
        return {0, 0};
    }
    memo_.BeginFrame(v.carved);
    const RouteMemo::Use memo(memo_);
    WatchPatrols(v);
    // Zorelle is solid: the player goes round her, not into her.
    // Crates too, unless one is being shoved.
    std::vector<Steering::Body> bodies{{v.zorelle, 0.95f}};
    for (const CrateView& c : v.crates)
        if (!shoving_) bodies.push_back({c.position, kCrateBody});
    steer_.SetBodies(std::move(bodies));
    for (const MonsterView& m : v.monsters) {
        auto it = std::find_if(screamSince_.begin(), screamSince_.end(),
                               [&](const auto& e) { return e.first == m.name; });
        const bool standing =
            m.state == game::MonsterState::Scream || m.state == game::MonsterState::KickDoor;
        if (standing && it == screamSince_.end())
            screamSince_.push_back({m.name, now});
        else if (!standing && it != screamSince_.end())
            screamSince_.erase(it);
    }
    const auto hunters = v.Hunters();
    for (const MonsterView* h : hunters)
        if (std::find(huntersSeen_.begin(), huntersSeen_.end(), h->name) == huntersSeen_.end())
            huntersSeen_.push_back(h->name);
    // Going for every coin: a hunter held behind a jammed door (kicking it, or
    // on its way to) leaves the pair the kick's time for the coins near them.
    bool heldOff = s_.coinsWhileHeld && !hunters.empty();
    for (const MonsterView* h : hunters)
        heldOff = heldOff && (h->state == game::MonsterState::KickDoor ||
                              (h->state == game::MonsterState::Follow &&
                               !std::isfinite(RouteLength(h->position, v.zorelle))));
    if (heldOff && !jam_) {
        activity_.clear();
        heldOff_ = true;
        tourFor_.clear();  // the tour of what is in reach
        const Vec2 stick = Collect(v, now);
        heldOff_ = false;
        tourFor_.clear();
        if (activity_.rfind("coin ", 0) == 0) {
            escape_.reset();
            return stick;
        }
    }
    if (!hunters.empty()) {
        holdSince_ = -1;
        holding_ = false;
        hideSpot_.reset();
        return Evade(v, now);
    }
    jam_.reset();
    escape_.reset();
    fleeLeft_.clear();
    escapeTime_ = -1e9f;
    return Collect(v, now);
}

}  // namespace playbot
