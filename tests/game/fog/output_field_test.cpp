// The fog output texture given in a scene file: by its size, made as the
// scene loads, written back the same way, and refused when malformed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/gpu/render_texture.h"
#include "engine/serial/scene_file.h"
#include "fog_test_world.h"

namespace {

using fogtest::FogWorld;

// Registers a scene NAME whose only object carries a fog manager with these
// extra fields (a JSON fragment, may be empty).
void RegisterFogScene(const std::string& name, const std::string& fields) {
    // The scene name is part of the file name, so scenes registered under different names don't
    // overwrite each other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zr_fog_output_" + name + ".json")).string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before any load reads it. The separating comma is written only when there are extra fields,
    // which keeps the JSON valid for an empty fragment.
    std::ofstream(path)
        << R"({"objects": [{"name": "FogOfWar", "components": [)"
        << R"({"type": "FogOfWarManager", "m_MapWidth": 32, "m_MapHeight": 16, )"
        << R"("m_LogWarnings": true, "m_ShaderReferencesObject": {"asset": "FogShaders"})"
        << (fields.empty() ? "" : ", ") << fields << "}]}]}";
    // The path is captured by value because the loader runs in LoadScene, after this function has
    // returned.
    engine::SceneManager::RegisterScene(name, [path](engine::Scene& s, std::string& e) {
        return engine::serial::LoadSceneFile(path, s, &e);
    });
}

game::FogOfWarManager* Manager() {
    return engine::FindObjectOfType<game::FogOfWarManager>(true);
}

TEST(FogOutputField, ASceneGivesTheOutputBySizeAndGetsItBackTheSameWay) {
    FogWorld w;
    ASSERT_TRUE(fogtest::UseBackend(game::FogBackend::Cpu));
    // Capturing starts before the load, so errors from loading and from waking both end up in the
    // log.
    engine::LogCapture log;
    // A 64 x 32 cell grid: the output must be 256 x 128.
    RegisterFogScene("FogOutputRight", R"("m_FogOfWarOutput": {"width": 256, "height": 128})");
    auto loaded = engine::SceneManager::LoadScene("FogOutputRight");
    ASSERT_TRUE(loaded) << loaded.error;
    w.Step();  // the scene wakes
    game::FogOfWarManager* m = Manager();
    ASSERT_TRUE(m && m->m_FogOfWarOutput);
    EXPECT_EQ(m->m_FogOfWarOutput->width(), 256);
    EXPECT_EQ(m->m_FogOfWarOutput->height(), 128);
    // A size mismatch is logged as an error and does not stop the manager, so the log has to be
    // searched as well.
    for (const auto& e : log.Entries())
        if (e.level == engine::LogLevel::Error) ADD_FAILURE() << e.text;

    std::string text, error;
    ASSERT_TRUE(engine::serial::SaveSceneText(*m->gameObject()->scene(), text, &error)) << error;
    // The manager's entry as written, wherever the file puts it.
    engine::Json written;
    // The last two arguments turn parse exceptions off and let the parser skip comments.
    const engine::Json saved = engine::Json::parse(text, nullptr, false, true);
    // Missing keys fall back to an empty array and are skipped. If no component matches, written
    // stays null and the is_object check below fails with the saved text.
    for (const engine::Json& o : saved.value("objects", engine::Json::array()))
        for (const engine::Json& c : o.value("components", engine::Json::array()))
            if (c.value("type", "") == "FogOfWarManager") written = c;
    ASSERT_TRUE(written.is_object()) << text;
    // The whole object is compared, so an extra key in the saved field would fail just as a wrong
    // number would.
    EXPECT_EQ(written.value("m_FogOfWarOutput", engine::Json()),
              engine::Json({{"width", 256}, {"height", 128}}))
        << text;
}

TEST(FogOutputField, AnOutputOfTheWrongSizeFromASceneIsReportedAsOneSetByCode) {
    FogWorld w;
    ASSERT_TRUE(fogtest::UseBackend(game::FogBackend::Cpu));
    engine::LogCapture log;
    RegisterFogScene("FogOutputWrong", R"("m_FogOfWarOutput": {"width": 128, "height": 128})");
    // A well-formed but unsuitable size is no load error; the load succeeds and the mismatch is
    // logged instead.
    ASSERT_TRUE(engine::SceneManager::LoadScene("FogOutputWrong"));
    w.Step();
    EXPECT_EQ(
        log.Count(engine::LogLevel::Error,
                  "The width of the fog of war output render texture should be 256 but is 128"),
        1);
    // Only the width is wrong here: the grid needs 256 x 128 and the scene gives 128 x 128, so the
    // height must not be reported.
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "The height of the fog of war output"), 0);
}

TEST(FogOutputField, WithoutTheFieldOrWithNullThereIsNoOutput) {
    for (const char* fields : {"", R"("m_FogOfWarOutput": null)"}) {
        FogWorld w;
        // The first character tells the empty fragment from the null one, giving the scenes
        // FogOutputNone and FogOutputNoneNull, each with its own file.
        const std::string name = std::string("FogOutputNone") + (*fields ? "Null" : "");
        RegisterFogScene(name, fields);
        ASSERT_TRUE(engine::SceneManager::LoadScene(name));
        w.Step();
        // The manager is checked first, so that a scene without one cannot pass for a manager
        // without an output.
        ASSERT_TRUE(Manager());
        EXPECT_FALSE(Manager()->m_FogOfWarOutput) << fields;
    }
}

TEST(FogOutputField, AMalformedOutputFailsTheLoadAndSaysWhy) {
    // Each case breaks one rule: the value must be an object, have both sizes, have them above
    // zero and whole, and carry no unknown key.
    const char* cases[] = {
        R"("m_FogOfWarOutput": "FogTexture")",
        R"("m_FogOfWarOutput": {"width": 256})",
        R"("m_FogOfWarOutput": {"width": 0, "height": 128})",
        R"("m_FogOfWarOutput": {"width": 256, "height": 128.5})",
        R"("m_FogOfWarOutput": {"width": 256, "height": 128, "format": "RGBA8"})",
    };
    int n = 0;
    for (const char* fields : cases) {
        FogWorld w;
        const std::string name = "FogOutputBad" + std::to_string(++n);
        RegisterFogScene(name, fields);
        auto loaded = engine::SceneManager::LoadScene(name);
        EXPECT_FALSE(loaded) << fields;
        // The error must name the field, otherwise a load that failed for some unrelated reason
        // would pass too.
        EXPECT_NE(loaded.error.find("m_FogOfWarOutput"), std::string::npos) << loaded.error;
    }
}

}  // namespace
