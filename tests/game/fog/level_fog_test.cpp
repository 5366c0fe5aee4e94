// The committed levels carry the fog of war: the manager wakes with its plane
// and programs, the player and Zorelle are its vision sources, the walls,
// doors, crates and shelves its blockers, and a coin in a room the pair has not seen is
// hidden until they see it.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "engine/render/mesh_renderer.h"
#include "engine/serial/scene_file.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "fog_test_world.h"
#include "game/characters/player.h"
#include "game/characters/zorelle.h"
#include "game/fog/fog_hide_component.h"
#include "game/fog/vision_block_component.h"
#include "game/fog/vision_handler.h"
#include "game/save/sdata.h"
#include "game/ui/ui_types.h"
#include "game/world/coin.h"
#include "game/world/room.h"

namespace {

using engine::Vec3;
using game::FogBackend;

class LevelFog : public ::testing::TestWithParam<FogBackend> {
  protected:
    void SetUp() override {
        if (!fogtest::UseBackend(GetParam())) GTEST_SKIP() << "no GL context with compute shaders";
        game::RegisterUITypes();
        engine::PlayerPrefs::SetStore(&store);
        game::SLS::ResetForTests();
        engine::serial::InstallContentScenes();
        auto loaded = engine::SceneManager::LoadScene("Level_1");
        ASSERT_TRUE(loaded) << loaded.error;
        w.Step(2);
        fog = game::FogOfWarManager::INSTANCE.Get();
        ASSERT_NE(fog, nullptr);
    }
    void TearDown() override {
        engine::PlayerPrefs::SetStore(nullptr);
        game::SLS::ResetForTests();
    }

    engine::MemoryPreferenceStore store;
    fogtest::FogWorld w;
    game::FogOfWarManager* fog = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Backends, LevelFog, ::testing::Values(FogBackend::Cpu, FogBackend::Gpu),
                         fogtest::BackendName);

TEST_P(LevelFog, TheManagerRunsWithThePairAsSourcesAndTheWallsAsBlockers) {
    EXPECT_TRUE(fog->m_Initialized);
    EXPECT_EQ(fog->backend(), GetParam());
    EXPECT_TRUE(fog->m_FogOfWarComputeHandler) << "the passes exist: the shader set was found";
    EXPECT_TRUE(fog->m_FogMaterial) << "the fog plane shows the mask";
    // The map covers the level with 1 m cells.
    EXPECT_EQ(fog->m_CellSize, 1.0f);

    game::Player* player = game::Player::Instance.Get();
    auto* zorelle = engine::FindObjectOfType<game::Zorelle>();
    ASSERT_TRUE(player && zorelle);
    const auto& points = game::VisionHandler::INSTANCE().GetVisionPoints();
    ASSERT_EQ(points.size(), 2u);
    auto near = [](const game::VisionPoint& p, Vec3 at) {
        return glm::length(p.m_Position - at) < 0.5f;
    };
    bool playerSeen = false, zorelleSeen = false;
    for (const auto& p : points) {
        playerSeen |= p.m_Range == 8 && near(p, player->transform().position());
        zorelleSeen |= p.m_Range == 6 && near(p, zorelle->transform().position());
    }
    EXPECT_TRUE(playerSeen);
    EXPECT_TRUE(zorelleSeen);

    const auto blockers = engine::FindObjectsOfType<game::VisionBlockComponent>();
    ASSERT_GT(blockers.size(), 20u);
    EXPECT_EQ(fog->m_VisionBlockers.size(), blockers.size());
    // Every wall piece and every shelf marks cells of the blocking map.
    for (game::VisionBlockComponent* b : blockers) {
        const auto entry =
            std::find_if(fog->m_VisionBlockers.begin(), fog->m_VisionBlockers.end(),
                         [&](const game::VisionBlocker& v) {
                             return v.collider.GetHandle() == b->m_Collider.GetHandle();
                         });
        ASSERT_NE(entry, fog->m_VisionBlockers.end()) << b->gameObject()->name();
        const std::string& name = b->gameObject()->name();
        if (name.rfind("Panel", 0) == 0 || name == "Bricks" || name.rfind("Shelf", 0) == 0) {
            EXPECT_FALSE(entry->cells.empty()) << name;
        }
    }
}

TEST_P(LevelFog, ACoinInAnUnseenRoomIsHiddenUntilThePairSeesIt) {
    game::Player* player = game::Player::Instance.Get();
    ASSERT_TRUE(player);
    // The coin farthest from the player, in a room the pair cannot see yet.
    game::Coin* far = nullptr;
    float best = 0;
    for (game::Coin* c : engine::FindObjectsOfType<game::Coin>()) {
        const float d = glm::length(c->transform().position() - player->transform().position());
        if (d > best) best = d, far = c;
    }
    ASSERT_TRUE(far);
    ASSERT_GT(best, 14.0f);
    engine::GameObject* model = far->coinModel.Get();
    ASSERT_TRUE(model);
    auto* hide = model->GetComponent<game::FogHideComponent>();
    ASSERT_TRUE(hide);
    ASSERT_FALSE(hide->m_RenderersToHide.empty());
    engine::MeshRenderer* disc = hide->m_RenderersToHide[0].Get();
    ASSERT_TRUE(disc);

    w.Step(60);  // past the first one-second check
    EXPECT_TRUE(fog->IsPositionInFog(far->transform().position()));
    EXPECT_FALSE(disc->enabled());

    // The player stands in the coin's room, 3 m from it.
    game::Room* room = nullptr;
    float nearest = std::numeric_limits<float>::max();
    for (game::Room* r : engine::FindObjectsOfType<game::Room>()) {
        const float d = glm::length(r->transform().position() - far->transform().position());
        if (d < nearest) nearest = d, room = r;
    }
    ASSERT_TRUE(room);
    Vec3 at = room->transform().position();
    if (glm::length(at - far->transform().position()) < 2.5f) at += Vec3{3, 0, 0};
    player->transform().SetPosition(at);
    w.Step(70);
    EXPECT_FALSE(fog->IsPositionInFog(far->transform().position()));
    EXPECT_TRUE(disc->enabled());
    EXPECT_FALSE(far->isPick);
}

}  // namespace
