#pragma once
// Where a player can stand to be seen by a monster, and how long the monster
// takes to spot one standing there (see level_scenario.h).

#include <optional>
#include <vector>

#include "engine/core/layers.h"
#include "engine/physics/physics.h"
#include "tests/game/scenarios/level_scenario.h"

namespace scenario {

struct SightSpots {
    std::vector<Vec3> inView;  // inside the sensing volume, nothing on the "Block" layer between
    std::vector<Vec3> behindWall;  // inside the volume, a wall (not a door) between
};

// Spots 2 to 6.5 m from the monster on a grid of its sensing volume (1.5 m
// across, 1 m deep, 0.4 m inside its sides), on a floor and where the player's
// body fits, sorted by what lies on the monster's line of sight to them.
inline SightSpots FindSightSpots(const game::Monster& m) {
    SightSpots out;
    const engine::GameObject* sense = nullptr;
    for (int i = 0; i < m.gameObject()->childCount(); ++i)
        if (m.gameObject()->GetChild(i)->name() == "Sense") sense = m.gameObject()->GetChild(i);
    const auto* box = sense ? sense->GetComponent<engine::BoxCollider>() : nullptr;
    if (!box) return out;
    const Vec3 self = m.transform().position();
    const Vec3 eye = self + Vec3{0, game::Monster::kEyeHeight, 0};
    const Vec3 half = box->size() * 0.5f - Vec3{0.4f, 0, 0.4f};
    const uint32_t block = engine::Layers::GetMask({"Block"});
    const uint32_t ground = engine::Layers::GetMask({"Ground"});
    for (float z = box->center().z - half.z; z <= box->center().z + half.z; z += 1.0f)
        for (float x = -1.5f * 2; x <= 1.5f * 2 + 0.01f; x += 1.5f) {
            if (x < box->center().x - half.x || x > box->center().x + half.x) continue;
            Vec3 at = sense->transform().TransformPoint({x, 0, z});
            at.y = self.y;
            const float d = glm::distance(at, self);
            if (d < 2.0f || d > 6.5f) continue;
            const auto floor =
                engine::Physics::Raycast(at + Vec3{0, 0.5f, 0}, {0, -1, 0}, 1.0f, ground);
            if (!floor || !LevelScenario::Fits(at)) continue;
            const auto hit = engine::Physics::Raycast(eye, at - self, d + 0.5f, block);
            if (!hit) {
                out.inView.push_back(at);
            } else if (hit->distance < d - 0.5f &&
                       !hit->collider->gameObject()->GetComponent<game::Door>()) {
                out.behindWall.push_back(at);
            }
        }
    return out;
}

// Stages one spotting at a time: the monster back at its pose when the trials
// began, the companion stopped out of every monster's sight, the player put
// on the spot.
class SightTrials {
  public:
    explicit SightTrials(LevelScenario& level) : level_(level) {
        for (game::Monster* m : level.monsters())
            poses_.push_back({m, m->transform().position(), m->transform().rotation()});
        if (game::Zorelle* z = level.zorelle()) {
            z->StopRoutine(z->ItFollow);
            z->StopMove();
            // The player's start, far from every monster in the committed levels.
            LevelScenario::PutOnMesh(*z, level.player()->transform().position());
        }
    }

    // Seconds until `m` starts its sighting of the player standing at `at`,
    // or nothing within `limit` seconds of game time.
    std::optional<float> TimeToSpot(game::Monster& m, const Vec3& at, float limit) {
        for (const Pose& p : poses_) {
            game::Monster* other = p.monster.Get();
            if (!other) continue;
            LevelScenario::Hold(*other);
            LevelScenario::PutOnMesh(*other, p.position);
            other->transform().SetRotation(p.rotation);
        }
        // Away from every volume for a step, so the spot is entered afresh.
        level_.PutPlayer(at + Vec3{0, 40, 0});
        level_.Step();
        level_.PutPlayer(at);
        LevelScenario::Release(m);
        std::optional<float> found;
        for (float t = 0; t < limit; t += kDt) {
            level_.Step();
            level_.PutPlayer(at);  // the player stands still on the spot
            if (m.ItSeePlayer) {
                found = t + kDt;
                break;
            }
        }
        LevelScenario::Hold(m);
        return found;
    }

  private:
    struct Pose {
        engine::Ref<game::Monster> monster;
        Vec3 position;
        engine::Quat rotation;
    };
    LevelScenario& level_;
    std::vector<Pose> poses_;
};

}  // namespace scenario
