#include "tools/playbot/pilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/world/block_item.h"
#include "game/world/door.h"
#include "game/world/finish_door.h"

namespace playbot {

using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
// The player's pace at full stick (Player::speed's default) and a crate's half
// size plus the player's radius: how far behind a crate the player stands to shove it.
constexpr float kPlayerSpeed = 8.0f;
constexpr float kBehindCrate = 1.3f;

float FlatDistance(const Vec3& a, const Vec3& b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

Vec3 FlatUnit(Vec3 v) {
    v.y = 0;
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0, 0, 0);
}

// Shortest ground-plane distance from `p` to the polyline of `corners`.
float DistanceToPolyline(const Vec3& p, const std::vector<Vec3>& corners) {
    if (corners.empty()) return kInf;
    float best = FlatDistance(p, corners.front());
    for (size_t i = 1; i < corners.size(); ++i) {
        const Vec2 a(corners[i - 1].x, corners[i - 1].z), b(corners[i].x, corners[i].z);
        const Vec2 q(p.x, p.z);
        const Vec2 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 1e-8f ? std::clamp(glm::dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, glm::length(q - (a + ab * t)));
    }
    return best;
}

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

const PickupView* Pilot::NextPickup(const LevelView& v, float now) {
    std::vector<const PickupView*> all;
    for (const PickupView& k : v.key) all.push_back(&k);
    for (const PickupView& c : v.coins) all.push_back(&c);
    std::erase_if(all, [this](const PickupView* p) {
        return std::find(skipped_.begin(), skipped_.end(), p->object) != skipped_.end();
    });
    if (all.empty()) return nullptr;
    if (all.size() != tourPickups_) {
        std::vector<Vec3> points;
        for (const PickupView* p : all) points.push_back(p->position);
        std::optional<Vec3> finish;
        if (v.hasExit) finish = v.exit.finishPoint;
        tour_.clear();
        for (int i : PlanTour(v.player, points, finish)) tour_.push_back(all[i]->object);
        tourPickups_ = all.size();
        tourTime_ = now;
    }
    for (const auto& ref : tour_)
        for (const PickupView* p : all)
            if (p->object == ref) return p;
    return all.front();
}

Vec2 Pilot::Collect(const LevelView& v, float now) {
    const PickupView* next = NextPickup(v, now);
    if (!next) return LeadToExit(v, now);
    Vec2 stick;
    if (KeepZorelleClose(v, now, stick)) return stick;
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

Vec2 Pilot::LeadToExit(const LevelView& v, float now) {
    if (!v.hasExit) {
        activity_ = "looking for an exit (the level has none)";
        return {0, 0};
    }
    if (v.exit.locked && !v.haveKey) {
        activity_ = "at a locked exit without the key";
    }
    const bool hunted = !v.Hunters().empty();
    Vec2 stick;
    if (!hunted && KeepZorelleClose(v, now, stick)) return stick;

    // The player stands in the porch beyond the doorway: Zorelle's follow move
    // ends within 3 m of the player, which is inside the exit's volume.
    const Vec3 door = v.exit.door ? v.exit.door->transform().position() : v.exit.finishPoint;
    const float beyond = s_.exitBeyond + 0.6f * static_cast<float>(exitNudges_ % 3);
    Vec3 stand = door - v.exit.inward * beyond;
    if (const auto snapped = SnapToMesh(stand, 1.0f)) stand = *snapped;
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

bool Pilot::RouteIsSafe(const LevelView& v, const Route& r) const {
    for (const MonsterView* h : v.Hunters())
        if (DistanceToPolyline(h->position, r.corners) < s_.dangerRadius) return false;
    return true;
}

bool Pilot::PlanJam(const LevelView& v, const MonsterView& hunter) {
    const auto chase = FindRoute(hunter.position, v.zorelle);
    if (!chase) return false;
    for (const DoorView& d : v.doors) {
        if (d.jammed || d.jamPoints.size() != 2 || !d.door) continue;
        if (std::find(jamTried_.begin(), jamTried_.end(), d.door) != jamTried_.end()) continue;
        if (DistanceToPolyline(d.center, chase->corners) > 1.5f) continue;
        // The volume on the pair's side of the door.
        const float toA = RouteLength(v.zorelle, d.jamPoints[0]);
        const float toB = RouteLength(v.zorelle, d.jamPoints[1]);
        const Vec3 ours = toA <= toB ? d.jamPoints[0] : d.jamPoints[1];
        const Vec3 theirs = toA <= toB ? d.jamPoints[1] : d.jamPoints[0];
        const float hunterToDoor = RouteLength(hunter.position, d.center);
        if (!std::isfinite(hunterToDoor)) continue;
        const float hunterSeconds = hunterToDoor / std::max(0.5f, hunter.speed);
        for (const CrateView& c : v.crates) {
            if (!c.item || FlatDistance(c.position, ours) > s_.crateReach) continue;
            // A crate on the far side would be shoved through the door, not into it.
            if (RouteLength(c.position, ours) >= RouteLength(c.position, theirs)) continue;
            const Vec3 pushDir = FlatUnit(ours - c.position);
            const Vec3 behind = c.position - pushDir * kBehindCrate;
            const float work = RouteLength(v.player, behind) + FlatDistance(c.position, ours);
            if (!std::isfinite(work)) continue;
            const float seconds = work / kPlayerSpeed * 1.5f + 1.0f;
            if (seconds + s_.jamLead > hunterSeconds) continue;
            jam_ = JamPlan{d.door, c.item, ours, 0};
            jam_->until = lastNow_ + seconds * 2.0f + 3.0f;
            return true;
        }
    }
    return false;
}

Vec2 Pilot::Jam(const LevelView& v, float now) {
    game::Door* door = jam_->door.Get();
    game::BlockItem* crate = jam_->crate.Get();
    const CrateView* cv = nullptr;
    for (const CrateView& c : v.crates)
        if (c.item.Get() == crate) cv = &c;
    if (!door || !cv || door->IsLock || now > jam_->until) {
        jamTried_.push_back(jam_->door);
        jam_.reset();
        return Evade(v, now);
    }
    const Vec3 c = cv->position;
    const Vec3 pushDir = FlatUnit(jam_->jamPoint - c);
    if (FlatDistance(c, jam_->jamPoint) < 0.3f) {
        // In the volume: the door jams once it swings shut.
        activity_ = "waiting for the door to jam";
        steer_.ClearGoal();
        return {0, 0};
    }
    const Vec3 behind = c - pushDir * kBehindCrate;
    const Vec3 toCrate = FlatUnit(c - v.player);
    const bool aligned =
        glm::dot(toCrate, pushDir) > 0.92f && FlatDistance(v.player, c) < kBehindCrate + 0.4f;
    if (!aligned) return SteerTo(behind, 0.3f, v.player, now, "getting behind a crate");
    activity_ = "shoving a crate into a door";
    steer_.ClearGoal();
    const Vec3 aim = FlatUnit(jam_->jamPoint - v.player);
    return Vec2(aim.x, aim.z) * 0.6f;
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

    // With the key the way out is the exit; without, the key, unless a hunter
    // stands by the way to either.
    if (v.haveKey && v.hasExit) {
        const auto r = FindRoute(v.zorelle, v.exit.finishPoint);
        if (r && RouteIsSafe(v, *r)) return LeadToExit(v, now);
    } else if (!v.key.empty()) {
        const auto r = FindRoute(v.zorelle, v.key.front().position);
        if (r && RouteIsSafe(v, *r)) {
            const Vec2 stick = SteerTo(v.key.front().position, s_.pickupReach, v.player, now,
                                       "running for the key, hunted");
            return stick;
        }
    }

    // Away: the room where the pair is farthest ahead of the hunters.
    if (now - fleeTime_ >= 1.0f || !fleeTarget_) {
        fleeTime_ = now;
        float best = -kInf;
        fleeTarget_.reset();
        for (const RoomView& room : v.rooms) {
            const float ours = RouteLength(v.zorelle, room.target);
            if (!std::isfinite(ours)) continue;
            float lead = kInf;
            for (const MonsterView* h : hunters)
                lead = std::min(lead, RouteLength(h->position, room.target) - ours);
            if (lead > best) {
                best = lead;
                fleeTarget_ = room.target;
            }
        }
    }
    if (!fleeTarget_) {
        activity_ = "cornered";
        return {0, 0};
    }
    // Far enough ahead of Zorelle that she runs (beyond her 10 m), yet pulling her along.
    return SteerTo(*fleeTarget_, 1.0f, v.player, now, "leading Zorelle away from a monster");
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
    const auto hunters = v.Hunters();
    for (const MonsterView* h : hunters)
        if (std::find(huntersSeen_.begin(), huntersSeen_.end(), h->name) == huntersSeen_.end())
            huntersSeen_.push_back(h->name);
    if (!hunters.empty()) return Evade(v, now);
    jam_.reset();
    fleeTarget_.reset();
    return Collect(v, now);
}

}  // namespace playbot
