// Walking the committed levels through every south door, headless as the app
// runs with the same scripted keys as a player's, the player and Zorelle are
// never hidden behind solid level geometry for longer than a fade takes:
// every frame, lines from the camera to points on each figure (knees, waist,
// head, shoulders) are checked against the drawn bounds of the walls, door
// leaves and porch, and a piece that covers a figure must be see-through
// within the fade time. The monsters are sent away first so the walk is the
// same every run; every south way through of the level (doorways and doors in
// the walls between rows) must have been walked through.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/app.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/camera/occluder_fade.h"
#include "game/shell/game_boot.h"
#include "tests/engine/gpu/gpu_test_context.h"

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::MeshRenderer;
using engine::Vec3;

GameObject* Root(const std::string& name) {
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
        for (GameObject* o : engine::SceneManager::GetSceneAt(i)->GetRootGameObjects())
            if (o->name() == name) return o;
    return nullptr;
}

// A way through a wall between two rows: its middle, and whether it was walked.
struct SouthWay {
    std::string name;
    Vec3 centre;
    bool crossed = false;
};

struct Walk {
    const char* level;
    const char* file;
    int frames;
};

void PrintTo(const Walk& w, std::ostream* os) {
    *os << w.level << " walked by " << w.file;
}

class SouthDoorWalk : public ::testing::TestWithParam<Walk> {};

}  // namespace

TEST_P(SouthDoorWalk, NeitherFigureStaysHiddenBehindSolidLevelGeometry) {
    // The walls fade only where they are drawn.
    ZR_REQUIRE_GPU();
    const Walk walk = GetParam();
    engine::Log::SetStderr(false);
    const fs::path dir =
        fs::temp_directory_path() / fmt::format("zr_south_walk_{}_{}", walk.level, ::getpid());
    fs::remove_all(dir);

    engine::AppArgs args;
    args.headless = true;
    args.frames = walk.frames;
    args.scene = walk.level;
    args.dataDir = dir.string();
    args.contentDir = ZR_CONTENT_DIR;
    args.inputFile = std::string(ZR_WALKS_DIR) + "/" + walk.file;

    std::vector<SouthWay> ways;
    std::map<const MeshRenderer*, int> solidFrames, opaqueFrames;
    std::vector<std::string> failures;
    int frame = 0, hiddenFrames = 0;
    float fadeTime = 0;
    bool ready = false;

    engine::AppHooks hooks;
    hooks.start = [](const engine::AppArgs& a, std::string& err) {
        return game::StartGame(a, err);
    };
    hooks.afterFrame = [&] {
        ++frame;
        GameObject* player = Root("Player");
        GameObject* zorelle = Root("Zorelle");
        GameObject* rig = Root("GameCamera");
        if (!player || !zorelle || !rig) return true;  // the level is still loading
        if (!ready) {
            ready = true;
            for (int i = 1; GameObject* m = Root(fmt::format("Monster_{}", i)); ++i)
                m->SetActive(false);
            if (const auto* fade = rig->GetComponent<game::OccluderFade>())
                fadeTime = fade->fadeTime;
            else
                failures.push_back("the level camera has no OccluderFade");
            // The walls between rows are their rooms' "Wall_Down"; a way through
            // has a lintel, a bricked-up frame has bricks too.
            for (MeshRenderer* r : Root("Labyrinth")->GetComponentsInChildren<MeshRenderer>(true)) {
                GameObject* o = r->gameObject();
                GameObject* wall = o->parent();
                if (o->name() != "Lintel" || !wall || wall->name() != "Wall_Down" ||
                    wall->Find("Bricks"))
                    continue;
                const Vec3 c = wall->transform().position();
                // The exit is the one way through an outer wall; it is not walked through.
                if (GameObject* exit = Root("Exit");
                    exit && glm::length(exit->transform().position() - c) < 0.5f)
                    continue;
                ways.push_back({wall->parent()->name() + "/Wall_Down", c});
            }
            return true;
        }
        const engine::Camera* cam = rig->GetComponent<engine::Camera>();
        const Vec3 eye = cam->transform().position();
        Vec3 across = cam->transform().right();
        across.y = 0;
        across = glm::normalize(across);

        const Vec3 feet = player->transform().position();
        for (SouthWay& w : ways)
            if (std::abs(feet.x - w.centre.x) < 1.2f && std::abs(feet.z - w.centre.z) < 0.3f)
                w.crossed = true;

        std::vector<MeshRenderer*> geometry;
        for (const char* root : {"Labyrinth", "Doors", "Exit"})
            if (GameObject* g = Root(root))
                for (MeshRenderer* r : g->GetComponentsInChildren<MeshRenderer>())
                    // A room's merged mesh spans the whole room; its pieces are looked at one by
                    // one.
                    if (r->isActiveAndEnabled() && r->mesh() && r->mesh()->name() != "StaticBatch")
                        geometry.push_back(r);

        std::map<const MeshRenderer*, const GameObject*> coveringNow;  // the figure it covers
        for (GameObject* figure : {player, zorelle}) {
            const Vec3 p = figure->transform().position();
            const Vec3 points[] = {p + Vec3{0, 0.3f, 0}, p + Vec3{0, 1.0f, 0}, p + Vec3{0, 1.6f, 0},
                                   p + across * 0.25f + Vec3{0, 1.0f, 0},
                                   p - across * 0.25f + Vec3{0, 1.0f, 0}};
            // Only what is on the screen.
            const Vec3 v = cam->WorldToViewportPoint(p + Vec3{0, 1, 0});
            if (v.z <= 0 || v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) continue;
            for (const MeshRenderer* r : geometry) {
                const engine::Bounds b = r->worldBounds();
                for (const Vec3& q : points) {
                    const Vec3 end = eye + (q - eye) * (1 - 0.06f / glm::length(q - eye));
                    if (engine::math::SegmentHitsBox(eye, end, b.min(), b.max())) {
                        coveringNow[r] = figure;
                        break;
                    }
                }
            }
        }
        if (!coveringNow.empty()) ++hiddenFrames;
        const int fadeFrames = static_cast<int>(std::ceil(fadeTime / args.dt));
        for (auto& [r, count] : solidFrames)
            if (!coveringNow.count(r)) count = 0;
        for (auto& [r, count] : opaqueFrames)
            if (!coveringNow.count(r)) count = 0;
        for (const auto& [r, figure] : coveringNow) {
            // A piece still merged into its room's mesh is drawn solid.
            const float alpha = r->isPartOfStaticBatch() ? 1.0f : r->color().a;
            const int solid = alpha >= 0.999f ? ++solidFrames[r] : (solidFrames[r] = 0);
            const int opaque = alpha > 0.5f ? ++opaqueFrames[r] : (opaqueFrames[r] = 0);
            const Vec3 at = figure->transform().position();
            const std::string where =
                fmt::format("frame {}: '{}/{}' (alpha {:.2f}) covers {} at ({:.1f}, {:.1f})", frame,
                            r->gameObject()->parent() ? r->gameObject()->parent()->name() : "",
                            r->gameObject()->name(), alpha, figure->name(), at.x, at.z);
            if (solid == 3) failures.push_back(where + ", solid for 3 frames");
            if (opaque == fadeFrames + 3) failures.push_back(where + ", still over half opaque");
        }
        return true;
    };
    hooks.finish = [] { game::FinishGame(); };
    engine::AppConfig app;
    app.name = "south_door_walk";
    app.dataFolder = "zorelle";
    app.logFile = "zorelle.log";
    app.windowTitle = "Zorelle";
    ASSERT_EQ(engine::RunApp(app, args, hooks), 0);
    engine::Log::SetStderr(true);
    fs::remove_all(dir);

    ASSERT_TRUE(ready) << "the level never started";
    for (const std::string& f : failures) ADD_FAILURE() << f;
    ASSERT_FALSE(ways.empty());
    for (const SouthWay& w : ways)
        EXPECT_TRUE(w.crossed) << "the walk never went through " << w.name;
    // The walk does go behind walls: the check above has something to look at.
    EXPECT_GT(hiddenFrames, 60);
}

INSTANTIATE_TEST_SUITE_P(CommittedLevels, SouthDoorWalk,
                         ::testing::Values(Walk{"Level_1", "Level_1.walk", 1000},
                                           Walk{"Level_3", "Level_3.walk", 900}),
                         [](const auto& info) { return std::string(info.param.level); });
