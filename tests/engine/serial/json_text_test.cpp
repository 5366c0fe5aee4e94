/*
 * Turns records into JSON text and back with ToJsonText and FromJsonText, and checks the contract
 * for bad input: the call returns false, the error says something, and the caller's value stays as
 * it was.
 */
#include "engine/serial/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Score {
    std::string name;
    int points = 0;
    std::vector<float> times;
    bool operator==(const Score&) const = default;
};
// The macro writes the conversions both ways and makes every listed field required when reading,
// so a record with a name alone is refused.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Score, name, points, times)

TEST(JsonText, ListOfRecordsComesBackFromItsText) {
    // The quotes inside the second name need escaping, and 1.5 and 2.25 are exact in binary, so
    // plain equality is fair.
    const std::vector<Score> scores{{"Ada", 120, {1.5f, 2.25f}}, {"Bo \"B\"", -3, {}}};
    const std::string text = engine::ToJsonText(scores);
    std::vector<Score> back;
    std::string error;
    ASSERT_TRUE(engine::FromJsonText(text, back, &error)) << error;
    EXPECT_EQ(back, scores);
}

TEST(JsonText, InvalidUtf8IsReplacedRatherThanThrown) {
    // The bytes ff and fe occur nowhere in valid UTF-8, and the JSON library's default is to throw
    // on them when writing.
    const std::string text = engine::ToJsonText(Score{"bad \xff\xfe name", 1, {}});
    Score back;
    EXPECT_TRUE(engine::FromJsonText(text, back));
    EXPECT_EQ(back.points, 1);
}

TEST(JsonText, GarbageIsRefusedWithAnErrorAndLeavesTheValueAlone) {
    // Broken syntax, well-formed JSON of the wrong shape, and nesting deep enough to exhaust the
    // stack of a careless recursive reader. The binary entry is given its length of 10 so that the
    // zero byte does not end it.
    const std::vector<std::string> garbage{
        "",
        "   ",
        "{",
        "[1, 2",
        "null",
        "42",
        "\"text\"",
        "[{\"name\": 3, \"points\": 1, \"times\": []}]",
        "[{\"name\": \"a\"}]",
        "[{\"name\": \"a\", \"points\": 1, \"times\": [\"x\"]}]",
        std::string("\xff\xfe\0garbage", 10),
        "[] trailing",
        "// comment\n[]",
        std::string(100000, '['),
        [] {
            std::string s;
            for (int i = 0; i < 50000; ++i) s += "{\"a\":";
            return s;
        }(),
    };
    const std::vector<Score> sentinel{{"keep", 7, {1}}};
    for (const std::string& text : garbage) {
        // Cut short because two of the entries run to 100000 characters and more.
        SCOPED_TRACE(text.substr(0, 40));
        std::vector<Score> value = sentinel;
        std::string error;
        EXPECT_FALSE(engine::FromJsonText(text, value, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(value, sentinel);
    }
    std::vector<Score> value;
    std::string error;
    EXPECT_FALSE(engine::FromJsonText("{\"points\": tru}", value, &error));
    EXPECT_NE(error.find("line 1, column"), std::string::npos) << error;
}

TEST(JsonText, NumbersBeyondAnIntsRangeAreRefusedBeforeAnyConversion) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Places are written as paths of indices: /0/1 is the second number of the first list.
    const Case cases[] = {
        {"[[1e39]]", "the number 1e+39 at /0/0 is outside +-2147483647"},
        {"[[2147483648]]", "the number 2147483648 at /0/0"},
        {"[[1, -3e9]]", "at /0/1"},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<int>> value{{7}};
        std::string error;
        EXPECT_FALSE(engine::FromJsonText(c.text, value, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(value, (std::vector<std::vector<int>>{{7}}));
    }
    std::vector<std::vector<int>> value;
    // Both ends of the range are themselves accepted.
    EXPECT_TRUE(engine::FromJsonText("[[2147483647, -2147483647]]", value));
}

}  // namespace
