// A level scene file with a nav mesh surface, colliders and an agent: the mesh
// is there in the scene's first frame, built with the scene's own settings.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_types.h"
#include "engine/physics/physics.h"
#include "engine/serial/scene_file.h"

namespace {

using namespace engine;

// Room A (x 0..10) and room B (x 10..20) with a doorway at z 4..6.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "Floor", "layer": "Ground", "position": [10, -0.1, 5],
     "components": [{"type": "BoxCollider", "size": [20, 0.2, 10]}]},
    {"name": "WallSouth", "position": [10, 1.5, 2], "components": [{"type": "BoxCollider", "size": [0.2, 3, 4]}]},
    {"name": "WallNorth", "position": [10, 1.5, 8], "components": [{"type": "BoxCollider", "size": [0.2, 3, 4]}]},
    {"name": "Navigation",
     "components": [{"type": "NavMeshSurface", "agentRadius": 0.4, "agentHeight": 1.8, "agentClimb": 0.3,
                     "agentSlope": 40}]},
    {"name": "Monster", "position": [3, 0, 5],
     "components": [{"type": "NavMeshAgent", "speed": 5, "stoppingDistance": 1, "angularSpeed": 360}]}
  ]
})";

// The scene text goes through the same steps as a level: written to a file, registered under a
// name with a loader, loaded by that name, then activated by the first step.
TEST(NavScene, LevelFileBuildsItsMeshInItsFirstFrameWithItsOwnSettings) {
    Log::SetStderr(false);
    ASSERT_TRUE(Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
    // The scene file names its components by type, so the physics and nav types are registered
    // before it is loaded.
    Physics::RegisterTypes();
    RegisterNavTypes();
    // The process id keeps test processes that run at the same time from writing to each other's
    // file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("zr_nav_scene_test_" + std::to_string(getpid()) + ".json");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loader opens it.
    std::ofstream(path) << kScene;
    Runtime rt;
    // Captures the path by value, so the loader does not depend on this local when it is called.
    SceneManager::RegisterScene("NavLevel", [path](Scene& s, std::string& e) {
        return serial::LoadSceneFile(path.string(), s, &e);
    });
    ASSERT_TRUE(SceneManager::LoadScene("NavLevel"));
    rt.Step(0.02f);  // activation: awake, enable, first frame
    Scene* level = SceneManager::GetSceneByName("NavLevel");
    ASSERT_TRUE(level);
    auto* surface = level->Find("Navigation")->GetComponent<NavMeshSurface>();
    auto* monster = level->Find("Monster")->GetComponent<NavMeshAgent>();
    ASSERT_TRUE(surface->navMesh());
    // Exact comparison is intended: the number from the file must arrive unchanged, and differ
    // from nothing by rounding.
    EXPECT_EQ(surface->navMesh()->settings().agentRadius, 0.4f);
    EXPECT_EQ(surface->navMesh()->settings().agentSlope, 40.0f);
    EXPECT_TRUE(monster->isOnNavMesh());
    EXPECT_EQ(monster->speed(), 5);

    ASSERT_TRUE(monster->SetDestination({15, 0, 5}));
    // 4 s of play. The 12 m from x = 3 to x = 15 take 2.4 s at speed 5, and the rest covers
    // speeding up and braking.
    for (int i = 0; i < 200; ++i) rt.Step(0.02f);
    const Vec3 p = monster->transform().position();
    // With a stopping distance of 1 the agent should halt near x = 14, which is also well beyond
    // the doorway at x = 10.
    EXPECT_GT(p.x, 13.5f);
    // The stopping distance plus 5 cm of tolerance, measured on the floor plane so that the
    // agent's height does not count.
    EXPECT_LE(glm::distance(Vec3(p.x, 0, p.z), Vec3(15, 0, 5)), 1.05f);
    std::filesystem::remove(path);
    Log::SetStderr(true);
}

// The scene above with absurd numbers on its surface or its agent: the scene
// still plays its frames (no endless loop in the crowd), the surface builds
// no mesh and says why, an agent's settings are brought into range with a
// warning naming the field.
struct AbsurdCase {
    // Text that must occur in kScene exactly as written; its first occurrence is replaced.
    const char* from;
    // May also add a field the scene lacks, as the radius case does by putting one after the
    // speed.
    const char* to;
    // Part of a message that must appear in the log, including the name of the offending field.
    const char* logged;
    // False for the surface's own settings, which stop the build; true for the agent's, which
    // leave the mesh alone.
    bool meshBuilt;
};

class NavSceneAbsurd : public testing::TestWithParam<AbsurdCase> {};

// Each case edits its own copy of the scene text, plays it for about a second and then looks for
// the expected message.
TEST_P(NavSceneAbsurd, PlaysOnAndSaysWhatIsOutOfRange) {
    const AbsurdCase& c = GetParam();
    std::string text = kScene;
    const auto at = text.find(c.from);
    // Guards the cases against edits to kScene: a text that is no longer found would make the
    // replace below throw.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string_view(c.from).size(), c.to);
    Log::SetStderr(false);
    ASSERT_TRUE(Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
    Physics::RegisterTypes();
    RegisterNavTypes();
    const auto path = std::filesystem::temp_directory_path() /
                      ("zr_nav_absurd_test_" + std::to_string(getpid()) + ".json");
    std::ofstream(path) << text;
    // Opened before loading and kept beyond the block below, so it catches messages from the load,
    // the first frame and the later steps alike.
    LogCapture log;
    {
        // Lives in an inner block, so the scene's run is over before the log is checked and the
        // file removed.
        Runtime rt;
        SceneManager::RegisterScene("NavLevel", [path](Scene& s, std::string& e) {
            return serial::LoadSceneFile(path.string(), s, &e);
        });
        ASSERT_TRUE(SceneManager::LoadScene("NavLevel"));
        rt.Step(0.02f);
        Scene* level = SceneManager::GetSceneByName("NavLevel");
        ASSERT_TRUE(level);
        auto* surface = level->Find("Navigation")->GetComponent<NavMeshSurface>();
        auto* monster = level->Find("Monster")->GetComponent<NavMeshAgent>();
        EXPECT_EQ(surface->navMesh() != nullptr, c.meshBuilt);
        // The result is ignored on purpose: the cases without a mesh have nothing to find a path
        // on, and the frames must play on regardless.
        monster->SetDestination({15, 0, 5});
        for (int i = 0; i < 50; ++i) rt.Step(0.02f);
        const Vec3 p = monster->transform().position();
        // An absurd speed or radius must not turn the position into infinity or NaN; where the
        // agent ends up does not matter here.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z)) << p.x << ", " << p.z;
    }
    EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    std::filesystem::remove(path);
    Log::SetStderr(true);
}

INSTANTIATE_TEST_SUITE_P(Fields, NavSceneAbsurd,
                         testing::Values(AbsurdCase{"\"agentRadius\": 0.4", "\"agentRadius\": 1e9",
                                                    "Nav mesh build: agentRadius = ", false},
                                         AbsurdCase{"\"agentClimb\": 0.3", "\"agentClimb\": 1e9",
                                                    "Nav mesh build: agentClimb = ", false},
                                         AbsurdCase{"\"speed\": 5", "\"speed\": 5, \"radius\": 1e9",
                                                    "NavMeshAgent on 'Monster': radius", true},
                                         AbsurdCase{"\"speed\": 5", "\"speed\": 1e9",
                                                    "NavMeshAgent on 'Monster': speed", true},
                                         AbsurdCase{
                                             "\"speed\": 5", "\"speed\": 5, \"acceleration\": 1e9",
                                             "NavMeshAgent on 'Monster': acceleration", true}),
                         [](const testing::TestParamInfo<AbsurdCase>& info) {
                             // Names may hold only letters, digits and underscores, so the index
                             // is used rather than the JSON text, giving Case0 to Case4.
                             return "Case" + std::to_string(info.index);
                         });

}  // namespace
