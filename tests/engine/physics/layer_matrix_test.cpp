// The layer table's collision rows: which layers meet in the broadphase, read
// from the table file, applied to a world that already runs, and refused with
// a clear log line when a row names a layer the table does not have.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "physics_test_world.h"

using namespace physics_test;

namespace {

class LayerRows : public World {
  protected:
    void TearDown() override {
        for (TriggerLog* l : FindObjectsOfType<TriggerLog>(true)) l->log = nullptr;
        std::remove(path.c_str());
        ASSERT_TRUE(Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
        World::TearDown();
    }
    bool Load(const std::string& text) {
        std::ofstream(path) << text;
        return Layers::LoadTable(path);
    }
    // A sensing volume on `layer` riding a kinematic body (it moves, so it meets
    // still level geometry too), with a wall, a coin-like trigger and a ball
    // inside it.
    void Stage(const char* layer) {
        GameObject* v = Box(*scene, "Sense", {0, 0, 0}, {4, 2, 4}, layer, true);
        Body(v, 1, false)->SetIsKinematic(true);
        auto* l = v->AddComponent<TriggerLog>();
        l->log = &log;
        l->tag = "sense";
        Box(*scene, "Wall", {1, 0, 0}, {0.3f, 2, 2}, "Block");
        Box(*scene, "Coin", {-1, 0, 0}, {0.5f, 0.5f, 0.5f}, "Item", true);
        GameObject* ball = Ball(*scene, "Player", {0, 0, 1}, 0.3f, "Hand");
        Body(ball, 1, false);
    }
    std::vector<std::string> Reported() const {
        std::vector<std::string> who;
        for (const std::string& e : log)
            if (e.rfind("sense.Stay.", 0) == 0) who.push_back(e.substr(11));
        std::sort(who.begin(), who.end());
        who.erase(std::unique(who.begin(), who.end()), who.end());
        return who;
    }

    std::string path = "/tmp/zr_layer_rows_" + std::to_string(::getpid()) + ".json";
    std::vector<std::string> log;
};

constexpr const char* kNames =
    R"("layers": ["Default", "Ground", "Block", "Hand", "Zorelle", "Item", "Sense"])";

}  // namespace

TEST_F(LayerRows, WithoutRowsEveryLayerMeetsEveryOther) {
    ASSERT_TRUE(Load(std::string("{") + kNames + "}"));
    Stage("Sense");
    Steps(3);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Coin", "Player", "Wall"}));
}

TEST_F(LayerRows, AVolumeWhoseRowNamesTheHandMeetsOnlyThePlayer) {
    ASSERT_TRUE(
        Load(std::string("{") + kNames + R"(, "collisions": {"Sense": ["Hand", "Zorelle"]}})"));
    EXPECT_TRUE(Layers::Meet(Layers::NameToLayer("Hand"), Layers::NameToLayer("Sense")))
        << "meeting is symmetric";
    EXPECT_FALSE(Layers::Meet(Layers::NameToLayer("Block"), Layers::NameToLayer("Sense")));
    EXPECT_TRUE(Layers::Meet(Layers::NameToLayer("Block"), Layers::NameToLayer("Item")));
    Stage("Sense");
    Steps(3);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Player"}));
}

TEST_F(LayerRows, LoadingTheTableAgainRepairsAWorldThatRuns) {
    ASSERT_TRUE(Load(std::string("{") + kNames + "}"));
    Stage("Sense");
    Steps(2);
    ASSERT_EQ(Reported().size(), 3u);
    ASSERT_TRUE(Load(std::string("{") + kNames + R"(, "collisions": {"Sense": ["Hand"]}})"));
    Steps(1);
    log.clear();
    Steps(2);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Player"}));
    // A pair ignored in code holds until the table is loaded again.
    Physics::IgnoreLayerCollision(Layers::NameToLayer("Sense"), Layers::NameToLayer("Hand"));
    log.clear();
    Steps(2);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(LayerRows, ARowNamingNoLayerIsRefusedAndTheTableStays) {
    ASSERT_TRUE(Load(std::string("{") + kNames + R"(, "collisions": {"Sense": ["Hand"]}})"));
    LogCapture capture;
    EXPECT_FALSE(Load(std::string("{") + kNames + R"(, "collisions": {"Sense": ["Hands"]}})"));
    EXPECT_EQ(capture.Count(LogLevel::Error, "\"Hands\", which names no layer"), 1);
    EXPECT_FALSE(Load(std::string("{") + kNames + R"(, "collisions": {"Senses": ["Hand"]}})"));
    EXPECT_EQ(capture.Count(LogLevel::Error, "row 'Senses' names no layer"), 1);
    EXPECT_FALSE(Layers::Meet(Layers::NameToLayer("Block"), Layers::NameToLayer("Sense")));
}
