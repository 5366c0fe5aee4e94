// The fog manager's grid: its numbers and the conversions between world
// positions and cells.

#include <gtest/gtest.h>

#include "fog_test_world.h"
#include "game/fog/fog_of_war_compute_handler.h"
#include "game/fog/lerp_texture_compute_handler.h"
#include "game/fog/upscale_fog_compute_handler.h"

using engine::GameObject;
using engine::Vec3;
using fogtest::FogWorld;

TEST(FogGrid, DefaultsGiveCellsOfTwoUnitsAndTexturesOf256) {
    FogWorld w;
    // Chosen before Wake, since the setting holds for managers made from then on. The CPU back end
    // needs no GL context, so this never fails for want of one.
    ASSERT_TRUE(fogtest::UseBackend(game::FogBackend::Cpu));
    auto* m = FogWorld::Wake(w.NewManager());
    EXPECT_EQ(m->m_Resolution, 64);
    EXPECT_FLOAT_EQ(m->m_CellSize, 2.0f);
    EXPECT_EQ(m->m_ResolutionHeight, 64);
    EXPECT_TRUE(m->m_Initialized);
    auto& fog = *m->m_FogOfWarComputeHandler->m_FogOfWarRenderTexture;
    EXPECT_EQ(fog.width(), 64);
    EXPECT_EQ(fog.height(), 64);
    // The later stages hold 256 / 64 = 4 texels per cell along each axis, while the fog texture
    // above has one texel per cell.
    for (const auto* t : {m->m_UpscaleFogOfWarHandler->m_FogOfWarUpscaledTexture.get(),
                          m->m_LerpComputeShaderHandler->m_FogOfWarFinalTexture.get(),
                          m->m_BlurRenderTexture.get()}) {
        EXPECT_EQ(t->width(), 256);
        EXPECT_EQ(t->height(), 256);
    }
}

TEST(FogGrid, AHundredBySeventyMapHasCellsOf1_5625AndFortyFourRows) {
    FogWorld w;
    ASSERT_TRUE(fogtest::UseBackend(game::FogBackend::Cpu));
    auto* m = w.NewManager();
    // Set while the manager object is still inactive, because the grid numbers checked below are
    // there once it wakes.
    m->m_MapWidth = 100;
    m->m_MapHeight = 70;
    FogWorld::Wake(m);
    // 100 / 64 = 1.5625: the width sets the cell size and the rows follow from it, so cells stay
    // square.
    EXPECT_FLOAT_EQ(m->m_CellSize, 1.5625f);
    EXPECT_EQ(m->m_ResolutionHeight, 44);  // 0.64 x 70 = 44.8, truncated
    EXPECT_EQ(m->m_FogOfWarComputeHandler->m_FogOfWarRenderTexture->height(), 44);
    EXPECT_FLOAT_EQ(m->m_FogOfWarComputeHandler->m_CellSize, 1.5625f);
}

TEST(FogGrid, WorldPositionsFallIntoCellsTruncatedTowardZero) {
    FogWorld w;
    ASSERT_TRUE(fogtest::UseBackend(game::FogBackend::Cpu));
    auto* m = FogWorld::Wake(w.NewManager({0, 3, 0}));
    struct Case {
        Vec3 world;
        glm::ivec2 cell;
    };
    // With the map's low corner at -64, a cell is (world + 64) / 2: 63.9 gives 63.95, so 63.
    // Truncation makes column 0 also take positions up to one cell outside the map, and -67 gives
    // -1.5, so -1: results are not clamped to the grid.
    const Case cases[] = {
        {{-64, 0, -64}, {0, 0}},
        {{63.9f, 7, 63.9f}, {63, 63}},
        {{-65, 0, -65}, {0, 0}},  // -0.5 truncates toward zero
        {{-67, 0, 0}, {-1, 32}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m->WorldPositionToMapPosition(c.world), c.cell) << c.world.x << ", " << c.world.z;
    // The cell's low corner, not its centre: -64 + 10 * 2 = -44 and -64 + 20 * 2 = -24.
    const Vec3 corner = m->MapPositionToWorldPosition({10, 20});
    EXPECT_FLOAT_EQ(corner.x, -44);
    EXPECT_FLOAT_EQ(corner.y, 3);  // the manager's height
    EXPECT_FLOAT_EQ(corner.z, -24);
}

TEST(FogGrid, AManagerAwayFromTheOriginCentresTheMapOnItself) {
    FogWorld w;
    ASSERT_TRUE(fogtest::UseBackend(game::FogBackend::Cpu));
    auto* m = FogWorld::Wake(w.NewManager({10, 0, -20}));
    EXPECT_EQ(m->WorldPositionToMapPosition({10, 0, -20}), glm::ivec2(32, 32));
    // The low corner moves with the manager: 10 - 64 = -54 and -20 - 64 = -84.
    EXPECT_EQ(m->WorldPositionToMapPosition({-54, 0, -84}), glm::ivec2(0, 0));
}
