// How long each monster of a committed level takes to spot a player standing
// still in plain view inside its sensing volume, spot by spot, once with
// every layer meeting every other (how the sensing volumes met walls, room
// volumes, coins and their own bodies before the layer table's collision rows)
// and once with the table's rows. Prints a table; no budget is checked.
//
//   bench_monster_sight_times [Level_2] [limit seconds, default 11.7]

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "tests/game/scenarios/level_scenario.h"
#include "tests/game/scenarios/sight_spots.h"

namespace {

std::vector<std::optional<float>> Times(const std::string& scene, float limit, bool rows,
                                        std::vector<scenario::Vec3>& spots,
                                        std::vector<std::string>& who) {
    std::vector<std::optional<float>> out;
    scenario::LevelScenario level(scene);
    if (!level.ok()) return out;
    if (!rows) engine::Layers::SetMeetRows({});
    level.Run(3.0f);  // on their patrols; a guard at its post
    const auto monsters = level.monsters();
    for (game::Monster* m : monsters) scenario::LevelScenario::Hold(*m);
    scenario::SightTrials trials(level);
    spots.clear();
    who.clear();
    for (game::Monster* m : monsters)
        for (const scenario::Vec3& at : scenario::FindSightSpots(*m).inView) {
            spots.push_back(at);
            who.push_back(fmt::format("{} {:.1f} m", m->name(),
                                      glm::distance(at, m->transform().position())));
            out.push_back(trials.TimeToSpot(*m, at, limit));
        }
    return out;
}

std::string Show(const std::optional<float>& t) {
    return t ? fmt::format("{:.2f} s", *t) : std::string("none");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string scene = argc > 1 ? argv[1] : "Level_2";
    const float limit = argc > 2 ? std::strtof(argv[2], nullptr) : 11.7f;
    std::vector<scenario::Vec3> spots, spotsAfter;
    std::vector<std::string> who, whoAfter;
    const auto before = Times(scene, limit, false, spots, who);
    const auto after = Times(scene, limit, true, spotsAfter, whoAfter);
    if (before.empty() || before.size() != after.size()) {
        fmt::print(stderr, "{}: no spots measured\n", scene);
        return 1;
    }
    fmt::print("{}: time to the scream, player standing still in plain view (limit {:.1f} s)\n",
               scene, limit);
    fmt::print("{:<28} {:>16} {:>12} {:>12}\n", "monster, distance", "spot (x, z)", "every pair",
               "layer rows");
    int seenBefore = 0, seenAfter = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        fmt::print("{:<28} {:>16} {:>12} {:>12}\n", who[i],
                   fmt::format("({:.1f}, {:.1f})", spots[i].x, spots[i].z), Show(before[i]),
                   Show(after[i]));
        seenBefore += before[i] ? 1 : 0;
        seenAfter += after[i] ? 1 : 0;
    }
    fmt::print("spotted: {} of {} before, {} of {} with the layer rows\n", seenBefore,
               before.size(), seenAfter, after.size());
    return 0;
}
