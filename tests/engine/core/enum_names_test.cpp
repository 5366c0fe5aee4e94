/*
 * Checks how an enumeration gets its text and JSON forms from one table of value and name pairs.
 * The table comes from a constexpr function beside the enumeration, and the conversions to text,
 * from text, through JSON and through a reflected field are each compared with it. One enumerator
 * is missing from the table and another is listed under a different name, so a listed name can be
 * told from the enumerator's own spelling.
 */
#include "engine/core/enum_names.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace lamp {

// Values need not be in order nor start at 0; the names need not match the
// enumerators.
enum class Glow : int { Off = 0, Dim = 2, Bright = 5, Unlisted = 9 };
// The parameter has no name because only its type counts: it picks this overload for Glow. The
// order of the pairs shows in error messages, which list the names as Bright, Off, dim_1.
constexpr auto EnumNamesOf(Glow) {
    using enum Glow;
    return engine::EnumNames<Glow>("Glow", {{Bright, "Bright"}, {Off, "Off"}, {Dim, "dim_1"}});
}
using engine::ToString;

}  // namespace lamp

namespace {

using engine::Json;
using lamp::Glow;

TEST(EnumNames, ToStringGivesTheListedNameAndAQuestionMarkForAnUnlistedValue) {
    // The unqualified call compiles outside lamp because lamp holds a using-declaration for
    // engine::ToString, which argument-dependent lookup finds.
    EXPECT_STREQ(ToString(Glow::Dim), "dim_1");
    EXPECT_STREQ(lamp::ToString(Glow::Bright), "Bright");
    EXPECT_STREQ(ToString(Glow::Unlisted), "?");
    // Found beside the enumeration from any namespace, engine enumerations too.
    EXPECT_STREQ(ToString(engine::LogLevel::Warning), "Warning");
    // The lookup must stay usable in constant expressions; otherwise the build fails here.
    static_assert(std::string_view(ToString(Glow::Off)) == "Off");
}

TEST(EnumNames, FromStringReadsOnlyTheExactName) {
    EXPECT_EQ(engine::FromString<Glow>("dim_1"), Glow::Dim);
    EXPECT_EQ(engine::FromString<Glow>("Bright"), Glow::Bright);
    // In turn: the enumerator's spelling instead of the listed name, wrong case, nothing, the text
    // ToString gives for unlisted values, and a trailing space.
    for (const char* wrong : {"Dim", "bright", "", "?", "Bright "})
        EXPECT_FALSE(engine::FromString<Glow>(wrong).has_value()) << wrong;
}

TEST(EnumNames, JsonWritesTheNameAndReadsTheNameOrAListedInteger) {
    EXPECT_EQ(Json(Glow::Dim), Json("dim_1"));
    EXPECT_EQ(Json(Glow::Unlisted), Json(9));  // written so the value stays visible
    EXPECT_EQ(Json("Bright").get<Glow>(), Glow::Bright);
    EXPECT_EQ(Json(2).get<Glow>(), Glow::Dim);
    EXPECT_EQ(Json(Json(Glow::Off)).get<Glow>(), Glow::Off);
}

TEST(EnumNames, JsonReadingAnythingElseIsAnErrorThatNamesTheEnumeration) {
    struct Case {
        Json in;
        std::string message;
    };
    // A whole number gets the "has the value" message, while any other JSON is quoted and answered
    // with the list of names. The 9 is refused although Unlisted has that value, so what is
    // written for an unlisted value can't be read back.
    const Case cases[] = {
        {Json("Dim"), "unknown Glow \"Dim\" (one of Bright, Off, dim_1)"},
        {Json(true), "unknown Glow true (one of Bright, Off, dim_1)"},
        {Json(1.5), "unknown Glow 1.5 (one of Bright, Off, dim_1)"},
        {Json(3), "no Glow has the value 3"},
        {Json(9), "no Glow has the value 9"},
    };
    for (const Case& c : cases) {
        try {
            (void)c.in.get<Glow>();
            // Reached only when no exception came, so a value that is wrongly accepted fails the
            // test.
            ADD_FAILURE() << c.in.dump() << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(EnumNames, AReflectedFieldLoadsByNameAndReportsAnUnknownOne) {
    Json scene = {{"glow", "Bright"}, {"other", "Sparkle"}};
    // Both start with values other than the ones in the scene, so a load that does nothing can't
    // pass.
    Glow glow = Glow::Off, other = Glow::Dim;
    engine::Reflector load(engine::Reflector::Mode::Load, scene);
    load.Field("glow", glow);
    load.Field("other", other);
    EXPECT_EQ(glow, Glow::Bright);
    EXPECT_EQ(other, Glow::Dim);  // kept
    // The bad field doesn't throw out of Field: the reflector records one error, and the field
    // loaded before it keeps its new value.
    ASSERT_EQ(load.errors().size(), 1u);
    EXPECT_EQ(load.errors()[0],
              "field 'other': unknown Glow \"Sparkle\" (one of Bright, Off, dim_1)");

    Json saved;
    engine::Reflector save(engine::Reflector::Mode::Save, saved);
    save.Field("glow", glow);
    EXPECT_EQ(saved, Json({{"glow", "Bright"}}));
}

}  // namespace
